#include "system/write_probe.h"

#include "platform/scoped_handle.h"

namespace zarn {

WriteProbe ProbeWrite(const std::string& path) {
  // Every sharing right is granted, so that a reader of the file (an editor, an inventory
  // scanner) is no reason to refuse; a holder that grants no write sharing still refuses the
  // open, and then the later write would fail the same way. An existing file only: the probe
  // never creates one.
  ScopedHandle file(Api().CreateFileA(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  WriteProbe probe;
  probe.writable = file.valid();
  if (!probe.writable) probe.error = Api().GetLastError();
  return probe;
}

}  // namespace zarn

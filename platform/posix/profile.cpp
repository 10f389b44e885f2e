// PLACEHOLDER: the host profile engine is being written; until then every read is empty.
#include "handles.h"
#include "standins.h"

namespace zarn::posix {

DWORD GetPrivateProfileStringA(LPCSTR, LPCSTR, LPCSTR, LPSTR ret, DWORD size, LPCSTR) {
  if (size > 0) ret[0] = '\0';
  return 0;
}

BOOL WritePrivateProfileStringA(LPCSTR, LPCSTR, LPCSTR, LPCSTR) { return FALSE; }

}  // namespace zarn::posix

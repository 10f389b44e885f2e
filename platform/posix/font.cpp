// Host stand-in of the font call: a file that fontconfig can read joins the process's fonts.
#include <fontconfig/fontconfig.h>

#include <string>

#include "handles.h"
#include "hostpath.h"
#include "standins.h"

namespace zarn::posix {

// The number of faces in the file, each added to the fonts this process can use; 0 when the
// file is missing or holds no font fontconfig can read.
int AddFontResourceA(LPCSTR fontFile) {
  if (fontFile == nullptr || *fontFile == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string host = ToHostPath(fontFile);
  const FcChar8* name = reinterpret_cast<const FcChar8*>(host.c_str());
  FcFontSet* faces = FcFontSetCreate();
  if (faces == nullptr) return 0;
  int count = 0;
  // An id of -1 asks for every face of the file, as a collection holds several.
  const unsigned int found =
      FcFreeTypeQueryAll(name, static_cast<unsigned int>(-1), nullptr, &count, faces);
  FcFontSetDestroy(faces);
  if (found == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (!FcConfigAppFontAddFile(nullptr, name)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  return static_cast<int>(found);
}

}  // namespace zarn::posix

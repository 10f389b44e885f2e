// Host stand-in of the font call: a file that fontconfig can read joins the process's fonts.
// fontconfig is opened on the first font, not at the program's start, so a run without a font
// to add never maps it (the header gives the calls' types only; nothing links it).
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <string>

#include "handles.h"
#include "hostpath.h"
#include "standins.h"

namespace zarn::posix {
namespace {

// The system's fontconfig by its soname, the one the window toolkit's module links as well, so
// a face added here is one that the toolkit's windows can use.
constexpr const char* kFontconfigLibrary = "libfontconfig.so.1";

struct FontconfigCalls {
  decltype(&::FcFontSetCreate) fontSetCreate = nullptr;
  decltype(&::FcFontSetDestroy) fontSetDestroy = nullptr;
  decltype(&::FcFreeTypeQueryAll) freeTypeQueryAll = nullptr;
  decltype(&::FcConfigAppFontAddFile) configAppFontAddFile = nullptr;
  bool loaded = false;
};

template <typename Call>
bool Bind(void* library, const char* name, Call* call) {
  *call = reinterpret_cast<Call>(::dlsym(library, name));
  return *call != nullptr;
}

// Loaded once, on the first call, and kept for the process.
const FontconfigCalls& Fontconfig() {
  static const FontconfigCalls calls = [] {
    FontconfigCalls c;
    void* library = ::dlopen(kFontconfigLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return c;
    c.loaded = Bind(library, "FcFontSetCreate", &c.fontSetCreate) &&
               Bind(library, "FcFontSetDestroy", &c.fontSetDestroy) &&
               Bind(library, "FcFreeTypeQueryAll", &c.freeTypeQueryAll) &&
               Bind(library, "FcConfigAppFontAddFile", &c.configAppFontAddFile);
    return c;
  }();
  return calls;
}

}  // namespace

// The number of faces in the file, each added to the fonts this process can use; 0 when the
// file is missing or holds no font fontconfig can read, or fontconfig is not installed.
int AddFontResourceA(LPCSTR fontFile) {
  if (fontFile == nullptr || *fontFile == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const FontconfigCalls& fc = Fontconfig();
  if (!fc.loaded) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  const std::string host = ToHostPath(fontFile);
  const FcChar8* name = reinterpret_cast<const FcChar8*>(host.c_str());
  FcFontSet* faces = fc.fontSetCreate();
  if (faces == nullptr) return 0;
  int count = 0;
  // An id of -1 asks for every face of the file, as a collection holds several.
  const unsigned int found =
      fc.freeTypeQueryAll(name, static_cast<unsigned int>(-1), nullptr, &count, faces);
  fc.fontSetDestroy(faces);
  if (found == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (!fc.configAppFontAddFile(nullptr, name)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  return static_cast<int>(found);
}

}  // namespace zarn::posix

// zarn_fontcheck VALUE FILE FACE
// Windows build only. Exit code 0 when the system's font list (the registry's Fonts key of
// Windows NT below HKEY_LOCAL_MACHINE) has the value VALUE naming FILE, and a font face named FACE
// is found by EnumFontFamiliesExA; bit 1 is set when the value is missing or names another
// file, bit 2 when the face is not found. What it found is printed.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int CALLBACK Found(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 64;
  int result = 0;
  char data[MAX_PATH] = {};
  DWORD size = sizeof data;
  const LONG rc =
      ::RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
                     argv[1], RRF_RT_REG_SZ, nullptr, data, &size);
  std::printf("value \"%s\": %s\n", argv[1], rc == ERROR_SUCCESS ? data : "(missing)");
  if (rc != ERROR_SUCCESS || ::lstrcmpiA(data, argv[2]) != 0) result |= 1;

  HDC screen = ::GetDC(nullptr);
  LOGFONTA wanted = {};
  wanted.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(wanted.lfFaceName, argv[3], LF_FACESIZE - 1);
  bool found = false;
  ::EnumFontFamiliesExA(screen, &wanted, Found, reinterpret_cast<LPARAM>(&found), 0);
  ::ReleaseDC(nullptr, screen);
  std::printf("face \"%s\": %s\n", argv[3], found ? "found" : "not found");
  if (!found) result |= 2;
  return result;
}

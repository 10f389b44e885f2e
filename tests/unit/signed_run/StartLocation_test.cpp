// Where a program opened by [StartExe] may lie when updates are signed: only on a local fixed
// disk outside the update folder. The drive kinds come from the seam's GetDriveTypeA, answered
// here per root as a workstation with a network drive N:, a stick E: and a DVD drive D: would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "platform/win32api.h"
#include "trust/update_check.h"

namespace zarn {
namespace {

struct Case {
  const char* name;
  const char* path;
  const char* serverPath;
  bool local;
  const char* why;  // a part of the reason, for a refusal
};

TEST(StartLocation, OnlyLocalFixedDisksOutsideTheUpdateFolder) {
  ScopedApiOverride restore;
  std::map<std::string, UINT> drives = {
      {"C:\\", DRIVE_FIXED},
      {"N:\\", DRIVE_REMOTE},
      {"E:\\", DRIVE_REMOVABLE},
      {"D:\\", DRIVE_CDROM},
      {"R:\\", DRIVE_RAMDISK},
      {"\\apps\\bin\\", DRIVE_FIXED},
      {"\\mnt\\share\\", DRIVE_REMOTE},
  };
  std::map<std::string, int> asked;
  Api().GetDriveTypeA = [&](LPCSTR root) -> UINT {
    ++asked[root];
    const auto found = drives.find(root);
    return found == drives.end() ? DRIVE_NO_ROOT_DIR : found->second;
  };

  const Case cases[] = {
      {"local program", "C:\\Program Files\\App\\app.exe", "N:\\Updates\\App", true, ""},
      {"ram disk", "R:\\tools\\app.exe", "N:\\Updates\\App", true, ""},
      {"empty entry opens nothing", "", "N:\\Updates\\App", true, ""},
      {"long-path prefix of a local drive", "\\\\?\\C:\\App\\app.exe", "N:\\Updates", true, ""},
      {"rooted path on a local drive", "\\apps\\bin\\app.exe", "N:\\Updates", true, ""},
      {"UNC path", "\\\\server\\share\\app.exe", "N:\\Updates", false, "network location"},
      {"UNC path with slashes", "//server/share/app.exe", "N:\\Updates", false, "network location"},
      {"long-path UNC", "\\\\?\\UNC\\server\\share\\app.exe", "N:\\Updates", false,
       "network location"},
      {"device name", "\\\\.\\pipe\\app", "N:\\Updates", false, "network location"},
      {"mapped network drive", "N:\\Tools\\app.exe", "\\\\server\\updates", false, "network drive"},
      {"rooted path on a network mount", "\\mnt\\share\\app.exe", "N:\\Updates", false,
       "network drive"},
      {"removable stick", "E:\\setup.exe", "N:\\Updates", false, "removable media"},
      {"DVD drive", "D:\\setup.exe", "N:\\Updates", false, "removable media"},
      {"drive unknown here", "Q:\\setup.exe", "N:\\Updates", false, "does not know"},
      {"relative name", "setup.exe", "N:\\Updates", false, "no full path"},
      {"drive-relative name", "C:setup.exe", "N:\\Updates", false, "no full path"},
      {"file address", "file://server/share/app.exe", "N:\\Updates", false, "address"},
      {"web address", "https://example.org/setup.exe", "N:\\Updates", false, "address"},
      {"the update folder, local", "C:\\Updates\\App\\setup.exe", "C:\\Updates\\App", false,
       "update folder"},
      {"the update folder in other case and slashes", "c:/updates/APP/sub/setup.exe",
       "C:\\Updates\\App", false, "update folder"},
      {"the update folder through ..", "C:\\Other\\..\\Updates\\.\\App\\setup.exe",
       "C:\\Updates\\App\\", false, "update folder"},
      {"a sibling that only starts like it", "C:\\Updates\\AppOld\\setup.exe", "C:\\Updates\\App",
       true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(IsLocalProgramPath(c.path, c.serverPath, &why), c.local) << why;
    if (c.local) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
      EXPECT_NE(why.find("copy the program to the workstation first"), std::string::npos) << why;
      EXPECT_EQ(why.compare(0, std::string(c.path).size(), c.path), 0) << why;
    }
  }
  // A drive path asks for its root only; a UNC path and an address ask nothing.
  EXPECT_EQ(asked.count("\\\\server\\share\\"), 0u);
  EXPECT_GE(asked["N:\\"], 1);
}

TEST(BoundedRead, ReadsUpToTheBoundAndNoFurther) {
  struct Size {
    const char* name;
    std::size_t bytes;
    BoundedRead want;
  };
  const Size sizes[] = {
      {"empty", 0, BoundedRead::kRead},
      {"one under", 79, BoundedRead::kRead},
      {"exactly the bound", 80, BoundedRead::kRead},
      {"one over", 81, BoundedRead::kTooLarge},
      {"far over", 5000, BoundedRead::kTooLarge},
  };
  char folder[MAX_PATH];
  ASSERT_NE(Api().GetWindowsDirectoryA(folder, MAX_PATH), 0u);
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.name);
    ScopedApiOverride restore;
    std::string data(s.bytes, 'x');
    DWORD largest = 0;
    const Win32Api real = Api();
    Api().CreateFileA = [](LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
      return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x1234));
    };
    std::size_t at = 0;
    Api().ReadFile = [&](HANDLE, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED) {
      largest = std::max(largest, size);
      const std::size_t n = std::min<std::size_t>(size, data.size() - at);
      std::memcpy(buffer, data.data() + at, n);
      at += n;
      *read = static_cast<DWORD>(n);
      return TRUE;
    };
    Api().CloseHandle = [](HANDLE) { return TRUE; };
    std::string bytes = "sentinel";
    EXPECT_EQ(ReadFileBounded("X:\\folder\\Update.sha256.sig", 80, &bytes), s.want);
    EXPECT_EQ(bytes, s.want == BoundedRead::kRead ? data : std::string());
    // No call asks for more than one byte past the bound.
    EXPECT_LE(largest, 81u);
    EXPECT_LE(at, 81u);
  }
  ScopedApiOverride restore;
  std::string bytes;
  EXPECT_EQ(ReadFileBounded(std::string(folder) + "\\no such file here.sig", 80, &bytes),
            BoundedRead::kMissing);
}

}  // namespace
}  // namespace zarn

// GetWindowsDir and GetSystemDir: the cut by the call's return value, the empty text on failure
// or when the path does not fit the 255-character buffer, and a new question on every call.
#include "settings/system_dirs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/win32api.h"
#include "support/TestSupport.h"

namespace zarn {
namespace {

using DirCall = std::function<UINT(LPSTR, UINT)>;

struct Directory {
  const char* name;
  DirCall Win32Api::*call;
  std::string (*get)();
};
const Directory kDirectories[] = {
    {"GetWindowsDir", &Win32Api::GetWindowsDirectoryA, GetWindowsDir},
    {"GetSystemDir", &Win32Api::GetSystemDirectoryA, GetSystemDir},
};

TEST(DirectoryQueries, CutTheBufferByTheReturnedLength) {
  struct Case {
    const char* name;
    std::string path;  // what the system has
    UINT ret;          // what the call returns
    bool fills;        // whether the call writes the path
    std::string want;
  };
  const std::string longest(254, 'd');
  const Case cases[] = {
      {"normal", "C:\\WINDOWS", 10, true, "C:\\WINDOWS"},
      {"254 characters fit", longest, 254, true, longest},
      // Too long: the call returns the size it needs and leaves the buffer alone.
      {"255 characters do not fit", std::string(255, 'd'), 256, false, ""},
      {"a needed size of exactly 255", std::string(254, 'd'), 255, false, ""},
      {"failure", "", 0, false, ""},
  };
  for (const Directory& d : kDirectories) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(d.name) + ": " + c.name);
      ScopedApiOverride scope;
      UINT sizeSeen = 0;
      Api().*d.call = [&](LPSTR buffer, UINT size) -> UINT {
        sizeSeen = size;
        if (c.fills) std::memcpy(buffer, c.path.c_str(), c.path.size() + 1);
        return c.ret;
      };
      EXPECT_EQ(d.get(), c.want);
      EXPECT_EQ(sizeSeen, 255u);
    }
  }
}

TEST(DirectoryQueries, AskTheSystemOnEveryCall) {
  for (const Directory& d : kDirectories) {
    SCOPED_TRACE(d.name);
    ScopedApiOverride scope;
    int calls = 0;
    Api().*d.call = [&](LPSTR buffer, UINT) -> UINT {
      const char* answer = ++calls == 1 ? "C:\\A" : "D:\\BB";
      std::strcpy(buffer, answer);
      return static_cast<UINT>(std::strlen(answer));
    };
    EXPECT_EQ(d.get(), "C:\\A");
    EXPECT_EQ(d.get(), "D:\\BB");
    EXPECT_EQ(calls, 2);
  }
}

TEST(DirectoryQueries, RealDirectoriesHaveNoTrailingSeparator) {
  const std::string windows = GetWindowsDir();
  const std::string system = GetSystemDir();
  ASSERT_FALSE(windows.empty());
  ASSERT_FALSE(system.empty());
  EXPECT_NE(windows.back(), '\\');
  EXPECT_NE(system.back(), '\\');
  // Both builds keep the system directory inside the Windows directory.
  EXPECT_EQ(system.compare(0, windows.size(), windows), 0) << system << " in " << windows;
  EXPECT_GT(system.size(), windows.size());
}

}  // namespace
}  // namespace zarn

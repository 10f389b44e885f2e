// The profile calls GetPrivateProfileStringA and WritePrivateProfileStringA, as one table of cases
// that both builds run through Api(): under Wine the table checks the real calls, natively our
// engine, so the two cannot drift apart. Where Wine is known to answer differently from Windows,
// the case names why and carries Wine's answer; the host follows Windows there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ProfileCases.h"
#include "platform/win32api.h"
#include "support/TestSupport.h"

namespace zarn {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

using namespace profile_cases;

TEST(ProfileRead, TableOfCases) {
  test::ScopedTempDir dir;
  int index = 0;
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    // A file of its own per case, so no case can see another's (or a cached) file.
    const fs::path file = dir.path() / ("read" + std::to_string(index++) + ".ini");
    if (c.file == kFolder) {
      fs::create_directories(file);
    } else if (c.file != kMissing) {
      test::WriteBytes(file, c.file);
    }
    const bool wine = test::IsWindowsBuild() && c.wine != nullptr;
    SCOPED_TRACE(wine ? c.wine : "as on Windows");
    const DWORD want = wine ? c.wineRet : c.ret;
    const std::string& out = wine ? c.wineOut : c.out;

    std::string buffer(c.size + 8, kSentinel);
    const DWORD got = Api().GetPrivateProfileStringA(c.app, c.key, c.def, &buffer[0], c.size,
                                                     test::ProgramPath(file).c_str());
    EXPECT_EQ(got, want);
    EXPECT_EQ(Shown(buffer.substr(0, out.size())), Shown(out));
    EXPECT_EQ(Shown(buffer.substr(out.size())),
              Shown(std::string(buffer.size() - out.size(), kSentinel)))
        << "bytes after the terminator were written";
  }
}

// A small file that Wine's rewrite leaves byte for byte as it is.
const std::string kClean = "[A]\r\nk=1\r\nj=2\r\n[B]\r\nx=3\r\n";

struct WriteCase {
  const char* name;
  std::string before;  // kMissing: no file
  const char* app;
  const char* key;
  const char* value;
  BOOL ret;
  std::string after;  // kMissing: still no file
  // A read of key in section app afterwards, "~" standing for the default.
  const char* readApp;
  const char* readKey;
  const char* readValue;
  // Where Wine differs from Windows: why, and the file Wine leaves.
  const char* wine = nullptr;
  std::string wineAfter = {};
};

const WriteCase kWriteCases[] = {
    {"creates a missing file", kMissing, "Sec", "key", "v", TRUE, "[Sec]\r\nkey=v\r\n", "sec",
     "KEY", "v"},
    {"replaces a value, the name spelt as in the file", kClean, "a", "K", "new", TRUE,
     "[A]\r\nk=new\r\nj=2\r\n[B]\r\nx=3\r\n", "A", "k", "new"},
    {"adds a key after the section's last key", kClean, "A", "n", "4", TRUE,
     "[A]\r\nk=1\r\nj=2\r\nn=4\r\n[B]\r\nx=3\r\n", "A", "n", "4"},
    {"adds a section at the end", kClean, "New", "k", "n", TRUE, kClean + "[New]\r\nk=n\r\n", "New",
     "k", "n"},
    {"empty value", kClean, "B", "x", "", TRUE, "[A]\r\nk=1\r\nj=2\r\n[B]\r\nx=\r\n", "B", "x", ""},
    {"NULL value deletes the key", kClean, "A", "k", nullptr, TRUE, "[A]\r\nj=2\r\n[B]\r\nx=3\r\n",
     "A", "k", "~"},
    {"NULL key deletes the section", kClean, "A", nullptr, nullptr, TRUE, "[B]\r\nx=3\r\n", "A",
     "j", "~"},
    {"NULL key deletes the section whatever the value", kClean, "B", nullptr, "x", TRUE,
     "[A]\r\nk=1\r\nj=2\r\n", "B", "x", "~"},
    {"deleting a missing key changes nothing", kClean, "A", "nope", nullptr, TRUE, kClean, "A", "k",
     "1"},
    {"NULL section is refused", kClean, nullptr, "k", "v", FALSE, kClean, "A", "k", "1"},
    {"a last line without line end", "[A]\r\nk=1", "A", "j", "2", TRUE, "[A]\r\nk=1\r\nj=2\r\n",
     "A", "j", "2"},
    {"leading blanks of the value are dropped, trailing ones kept", "[A]\r\nk=1\r\n", "A", "k",
     "  lead trail  ", TRUE, "[A]\r\nk=lead trail  \r\n", "A", "k", "lead trail"},
    {"quotes are written as given", "[A]\r\nk=1\r\n", "A", "k", "\"q\"", TRUE, "[A]\r\nk=\"q\"\r\n",
     "A", "k", "q"},
    {"a key only in a second section of the name goes into the first",
     "[A]\r\nk=1\r\n[A]\r\nd=2\r\n", "A", "d", "3", TRUE, "[A]\r\nk=1\r\nd=3\r\n[A]\r\nd=2\r\n",
     "A", "d", "3"},
    {"comments, blank lines and blanks elsewhere stay",
     "; Kommentar\r\n\r\n[A]\r\n  k  =  1  \r\n\r\n[B]\r\n j = 2 \r\n", "A", "k", "2", TRUE,
     "; Kommentar\r\n\r\n[A]\r\nk=2\r\n\r\n[B]\r\n j = 2 \r\n", "B", "j", "2",
     "Wine rewrites the whole file (Windows edits in place)",
     "; Kommentar\r\n[A]\r\nk=2\r\n[B]\r\nj=2\r\n"},
    {"a new key goes before the blank line that parts the sections; LF stays LF",
     "[A]\nk=1\n\n[B]\nj=2\n", "A", "n", "v", TRUE, "[A]\nk=1\nn=v\n\n[B]\nj=2\n", "A", "n", "v",
     "Wine rewrites the whole file with CR LF (Windows edits in place)",
     "[A]\r\nk=1\r\nn=v\r\n[B]\r\nj=2\r\n"},
    {"a UTF-16LE file stays UTF-16LE", "\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\xE4\0\r\0\n\0"s, "A", "k",
     "\xF6", TRUE, "\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\xF6\0\r\0\n\0"s, "A", "k", "\xF6"},
    {"a UTF-16LE file keeps characters the code page lacks",
     "\xFF\xFE[\0A\0]\0\r\0\n\0x\0=\0\x01\x01\r\0\n\0"s, "A", "k", "1", TRUE,
     "\xFF\xFE[\0A\0]\0\r\0\n\0x\0=\0\x01\x01\r\0\n\0k\0=\0"
     "1\0\r\0\n\0"s,
     "A", "k", "1"},
    {"after a UTF-8 mark the first line is no section", "\xEF\xBB\xBF[A]\r\nk=u8\r\n", "A", "k",
     "x", TRUE, "\xEF\xBB\xBF[A]\r\nk=u8\r\n[A]\r\nk=x\r\n", "A", "k", "x",
     "Wine honours the UTF-8 mark, Windows does not", "\xEF\xBB\xBF[A]\r\nk=x\r\n"},
};

TEST(ProfileWrite, TableOfCases) {
  test::ScopedTempDir dir;
  int index = 0;
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.name);
    // A folder per case, so that a temporary file left behind would show.
    const fs::path folder = dir.path() / ("write" + std::to_string(index++));
    fs::create_directories(folder);
    const fs::path file = folder / "Profile.ini";
    if (c.before != kMissing) test::WriteBytes(file, c.before);
    const bool wine = test::IsWindowsBuild() && c.wine != nullptr;
    SCOPED_TRACE(wine ? c.wine : "as on Windows");
    const std::string& after = wine ? c.wineAfter : c.after;
    const std::string path = test::ProgramPath(file);

    EXPECT_EQ(Api().WritePrivateProfileStringA(c.app, c.key, c.value, path.c_str()), c.ret);
    if (after == kMissing) {
      EXPECT_FALSE(fs::exists(file));
    } else {
      EXPECT_EQ(Shown(test::ReadBytes(file)), Shown(after));
    }
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      (void)entry;
      ++entries;
    }
    EXPECT_EQ(entries, after == kMissing ? 0u : 1u) << "only the profile file is in its folder";

    char value[64];
    Api().GetPrivateProfileStringA(c.readApp, c.readKey, "~", value, sizeof value, path.c_str());
    EXPECT_STREQ(value, c.readValue);
  }
}

// A long value written and read back through the 300-byte buffer of the program. Wine crashes on
// a string argument of 32767 to 65535 bytes, so the value stays just below that.
TEST(ProfileWrite, LongValueReadsBackCut) {
  test::ScopedTempDir dir;
  const std::string path = test::ProgramPath(dir.path() / "Long.ini");
  std::string value(32766, 'v');
  value[298] = 'x';
  value[299] = 'y';
  ASSERT_TRUE(Api().WritePrivateProfileStringA("A", "k", value.c_str(), path.c_str()));
  std::string buffer(308, kSentinel);
  EXPECT_EQ(Api().GetPrivateProfileStringA("A", "k", "", &buffer[0], 300, path.c_str()), 299u);
  EXPECT_EQ(buffer.substr(0, 300), value.substr(0, 299) + '\0');
  EXPECT_EQ(buffer.substr(300), std::string(8, kSentinel));
}

// A folder where the file should be: the write fails and the folder stays as it was.
TEST(ProfileWrite, AFolderGivenAsTheFileIsNotReplaced) {
  test::ScopedTempDir dir;
  const fs::path folder = dir.path() / "Folder.ini";
  fs::create_directories(folder / "inside");
  EXPECT_FALSE(Api().WritePrivateProfileStringA("A", "k", "1", test::ProgramPath(folder).c_str()));
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u) << "no temporary file is left beside the folder";
}

// Writing the value a key already has leaves the file alone: not even its time changes.
TEST(ProfileWrite, SameValueAgainLeavesTheFileUntouched) {
  test::ScopedTempDir dir;
  const fs::path file = dir.path() / "Same.ini";
  test::WriteBytes(file, "[A]\r\n  k = 1 \r\n");
  const auto old = fs::last_write_time(file) - std::chrono::hours(24);
  fs::last_write_time(file, old);
  EXPECT_TRUE(Api().WritePrivateProfileStringA("a", "K", "1", test::ProgramPath(file).c_str()));
  EXPECT_EQ(test::ReadBytes(file), "[A]\r\n  k = 1 \r\n");
  EXPECT_EQ(fs::last_write_time(file), old);
}

}  // namespace
}  // namespace zarn

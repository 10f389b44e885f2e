// The snapshot of one profile file: what it answers (the ReadIniString rules over bytes held in
// memory), how often it touches the file (one open, one read, one close), and that it keeps the
// version it read when the file changes later.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32api.h"
#include "settings/profile_snapshot.h"
#include "support/TestSupport.h"

namespace zarn {
namespace {

using namespace std::string_literals;

struct SnapshotCase {
  const char* name;
  std::string bytes;
  const char* section;
  const char* key;
  const char* fallback;
  std::string want;
};

const std::string k350(350, 'x');

std::string LargeFile(std::size_t commentLines) {
  std::string text = "[A]\r\n";
  for (std::size_t i = 0; i < commentLines; ++i) text += "; comment line\r\n";
  return text + "k=far\r\n[B]\r\nj=2\r\n";
}

const SnapshotCase kCases[] = {
    {"plain value", "[Update]\r\nUpdateVersion=7\r\n", "Update", "UpdateVersion", "", "7"},
    {"names without regard to case", "[update]\r\nupdateversion=7\r\n", "UPDATE", "UpdateVersion",
     "", "7"},
    {"blanks around the value trimmed", "[A]\r\nk =   v w  \r\n", "A", "k", "", "v w"},
    {"quotes dropped, blanks inside trimmed too", "[A]\r\nk=\"  v  \"\r\n", "A", "k", "", "v"},
    {"single quotes dropped", "[A]\r\nk='v'\r\n", "A", "k", "", "v"},
    {"a tab inside quotes stays", "[A]\r\nk=\"\tv\t\"\r\n", "A", "k", "", "\tv\t"},
    {"first section of a name wins", "[A]\r\nj=1\r\n[A]\r\nk=2\r\n", "A", "k", "", ""},
    {"first key of a name wins", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "", "1"},
    {"a line without = hides a later key", "[A]\r\nk\r\nk=2\r\n", "A", "k", "", ""},
    {"no comment syntax: a ; stays in the value", "[A]\r\nk=reboot ; tonight\r\n", "A", "k", "",
     "reboot ; tonight"},
    {"350 characters arrive as 299", "[A]\r\nk=" + k350 + "\r\n", "A", "k", "",
     k350.substr(0, 299)},
    {"a NUL ends the value", "[A]\r\nk=a\0b\r\n"s, "A", "k", "", "a"},
    {"missing section gives the fallback", "[A]\r\nk=1\r\n", "B", "k", "fb", "fb"},
    {"missing key gives the fallback", "[A]\r\nk=1\r\n", "A", "j", "", ""},
    {"the fallback loses trailing blanks and quotes", "", "A", "k", "\"fb\"  ", "fb"},
    {"keys before any section belong to none", "k=1\r\n[A]\r\n", "A", "k", "", ""},
    {"LF and lone CR line ends", "[A]\nj=1\rk=2\n", "A", "k", "", "2"},
    {"UTF-16LE file", "\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\xE4\0\r\0\n\0"s, "A", "k", "", "\xE4"},
    {"UTF-16LE characters outside the code page become ?",
     "\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\xAC\x20\x3B\x04\r\0\n\0"s, "A", "k", "", "\x80?"},
    {"a UTF-8 mark is part of the first line (as on Windows)", "\xEF\xBB\xBF[A]\r\nk=u8\r\n", "A",
     "k", "", ""},
    {"a UTF-16BE mark is not honoured (as on Windows)", "\xFE\xFF\0[\0A\0]\0\r\0\n\0k\0=\0b"s, "A",
     "k", "", ""},
    {"a key after 40 KB", LargeFile(2500), "A", "k", "", "far"},
    {"a section after 300 KB", LargeFile(20000), "B", "j", "", "2"},
};

TEST(ProfileSnapshot, AnswersByTheReadRules) {
  test::ScopedTempDir dir;
  int index = 0;
  for (const SnapshotCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const test::fs::path file = dir.path() / ("case" + std::to_string(index++) + ".ini");
    test::WriteBytes(file, c.bytes);
    const ProfileSnapshot read = ProfileSnapshot::Read(test::ProgramPath(file));
    EXPECT_TRUE(read.Found());
    EXPECT_EQ(read.Get(c.section, c.key, c.fallback), c.want);
    // The same bytes held in memory answer the same.
    EXPECT_EQ(ProfileSnapshot::FromBytes(c.bytes).Get(c.section, c.key, c.fallback), c.want);
  }
}

// Counts the seam's file calls of one read.
struct FileCalls {
  int opens = 0;
  int reads = 0;
  int closes = 0;
};

class CountingSeam {
 public:
  explicit CountingSeam(FileCalls& calls) {
    const Win32Api real = Api();
    Api().CreateFileA = [&calls, real](LPCSTR name, DWORD access, DWORD share,
                                       LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                       DWORD flags, HANDLE templateFile) {
      ++calls.opens;
      return real.CreateFileA(name, access, share, security, disposition, flags, templateFile);
    };
    Api().ReadFile = [&calls, real](HANDLE file, LPVOID data, DWORD size, LPDWORD got,
                                    LPOVERLAPPED overlapped) {
      ++calls.reads;
      return real.ReadFile(file, data, size, got, overlapped);
    };
    Api().CloseHandle = [&calls, real](HANDLE handle) {
      ++calls.closes;
      return real.CloseHandle(handle);
    };
  }

 private:
  ScopedApiOverride restore_;
};

TEST(ProfileSnapshot, OneOpenOneReadOneClose) {
  struct Case {
    const char* name;
    std::string bytes;  // empty name: no file
    bool exists;
    FileCalls want;
  };
  const Case cases[] = {
      {"a file of the usual size", "[A]\r\nk=1\r\n", true, {1, 1, 1}},
      {"an empty file", "", true, {1, 1, 1}},
      // 16 KB, 32 KB, 64 KB, 128 KB, 256 KB: the growing steps of a large file.
      {"a file of 300 KB", LargeFile(20000), true, {1, 5, 1}},
      {"no file: one open that fails, nothing to close", "", false, {1, 0, 0}},
  };
  test::ScopedTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::fs::path file = dir.path() / (std::string(c.name) + ".ini");
    if (c.exists) test::WriteBytes(file, c.bytes);
    FileCalls calls;
    {
      CountingSeam counting(calls);
      const ProfileSnapshot read = ProfileSnapshot::Read(test::ProgramPath(file));
      EXPECT_EQ(read.Found(), c.exists);
      EXPECT_EQ(read.Document().Text().size(), c.bytes.size());
    }
    EXPECT_EQ(calls.opens, c.want.opens);
    EXPECT_EQ(calls.reads, c.want.reads);
    EXPECT_EQ(calls.closes, c.want.closes);
  }
}

TEST(ProfileSnapshot, MissingFileOrFolderReadsAsEmpty) {
  test::ScopedTempDir dir;
  test::fs::create_directories(dir.path() / "Folder.ini");
  for (const char* name : {"Missing.ini", "Folder.ini", "NoSuchFolder\\x.ini"}) {
    SCOPED_TRACE(name);
    const ProfileSnapshot read = ProfileSnapshot::Read(test::ProgramPath(dir.path()) + "\\" + name);
    EXPECT_FALSE(read.Found());
    EXPECT_EQ(read.Get("A", "k", "fb"), "fb");
    EXPECT_EQ(read.Get("A", "k"), "");
  }
  EXPECT_FALSE(ProfileSnapshot::Read("").Found());
  EXPECT_EQ(ProfileSnapshot().Get("A", "k", "x"), "x");
}

TEST(ProfileSnapshot, KeepsTheVersionItReadWhenTheFileChanges) {
  test::ScopedTempDir dir;
  const test::fs::path file = dir.path() / "Update.ini";
  test::WriteBytes(file, "[Update]\r\nUpdateVersion=1\r\n[CopyFiles]\r\n1=old.dll\r\n");
  const ProfileSnapshot first = ProfileSnapshot::Read(test::ProgramPath(file));
  test::WriteBytes(file, "[Update]\r\nUpdateVersion=2\r\n[CopyFiles]\r\n1=new.dll\r\n");
  EXPECT_EQ(first.Get("Update", "UpdateVersion"), "1");
  EXPECT_EQ(first.Get("CopyFiles", "1"), "old.dll");
  const ProfileSnapshot second = ProfileSnapshot::Read(test::ProgramPath(file));
  EXPECT_EQ(second.Get("CopyFiles", "1"), "new.dll");
}

// The parsed file gives the line a value comes from, for readers that report line numbers.
TEST(ProfileSnapshot, DocumentGivesTheLineOfEachAnswer) {
  const ProfileSnapshot read = ProfileSnapshot::FromBytes(
      "; remark\r\n[Update]\r\nShowProgressBar=1\r\n[Update]\r\nShowProgressBar=on\r\n");
  const profile::Document& doc = read.Document();
  ASSERT_EQ(doc.Lines().size(), 5u);
  EXPECT_EQ(doc.SectionLine("update"), 1u);
  const std::size_t key = doc.KeyLine("Update", "showprogressbar");
  ASSERT_EQ(key, 2u);
  EXPECT_EQ(doc.NameOf(doc.Lines()[key]), "ShowProgressBar");
  EXPECT_EQ(doc.ValueOf(doc.Lines()[key]), "1");
  EXPECT_EQ(doc.KeyLine("Update", "Missing"), profile::Document::npos);
  EXPECT_EQ(doc.NameOf(doc.Lines()[3]), "Update");
}

}  // namespace
}  // namespace zarn

// The file operations over real temporary folders: CreateFolder with its question
// and failure boxes, CopyOneFile, ShellOpen.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "platform/win32api.h"
#include "support/TestSupport.h"
#include "system/file_ops.h"

namespace zarn {
namespace {

using test::ProgramPath;
using test::ReadBytes;
using test::ScopedTempDir;
using test::WriteBytes;
using test::fs::path;

struct Box {
  std::string text;
  std::string caption;
  UINT type;
  bool operator==(const Box& o) const {
    return text == o.text && caption == o.caption && type == o.type;
  }
};

const Box kQuestion = {"Verzeichnis existiert nicht, soll es erstellt werden ?",
                       "Verzeichnis erstellen", 36};
const Box kFailure = {"Verzeichnis konnte nicht erstellt werden.", "ZarnUpdate", 16};

// Records every message box and MakeSureDirectoryPathExists call; boxes are answered with
// `answer`, the creation goes on to the real call.
class Recorder {
 public:
  explicit Recorder(int answer) {
    Api().MessageBoxA = [this, answer](HWND, LPCSTR text, LPCSTR caption, UINT type) {
      boxes.push_back({text, caption, type});
      return answer;
    };
    const auto real = Api().MakeSureDirectoryPathExists;
    Api().MakeSureDirectoryPathExists = [this, real](PCSTR dir) {
      created.push_back(dir);
      return real(dir);
    };
  }
  std::vector<Box> boxes;
  std::vector<std::string> created;

 private:
  ScopedApiOverride restore_;
};

std::set<std::string> NamesIn(const path& folder) {
  std::set<std::string> names;
  for (const auto& e : test::fs::directory_iterator(folder)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

TEST(CreateFolder, ExistsAfterwardsAndAsksOnlyWhenToldFor) {
  struct Case {
    const char* name;
    const char* existing;  // folder made before the call, or ""
    const char* path;      // below the temporary folder
    bool ask;
    bool silent;
    int answer;
    bool result;
    const char* madeArgument;  // what MakeSureDirectoryPathExists receives, or "" for no call
    const char* afterwards;    // folder that must exist afterwards, or ""
    const char* absent;        // folder that must not exist afterwards, or ""
    std::vector<Box> boxes;
  };
  const Case cases[] = {
      {"existing folder", "a", "a", false, true, IDYES, true, "a\\", "a", "", {}},
      {"existing folder, asking and not silent",
       "a",
       "a",
       true,
       false,
       IDNO,
       true,
       "a\\",
       "a",
       "",
       {}},
      {"existing folder with its backslash",
       "a",
       "a\\",
       true,
       false,
       IDNO,
       true,
       "a\\",
       "a",
       "",
       {}},
      {"three levels below an existing folder",
       "a",
       "a\\b\\c\\d",
       false,
       true,
       IDYES,
       true,
       "a\\b\\c\\d\\",
       "a/b/c/d",
       "",
       {}},
      {"a trailing backslash gets no second one",
       "",
       "n\\m\\",
       false,
       true,
       IDYES,
       true,
       "n\\m\\",
       "n/m",
       "",
       {}},
      {"missing folder, ask false: no question",
       "",
       "q",
       false,
       false,
       IDNO,
       true,
       "q\\",
       "q",
       "",
       {}},
      {"missing folder, Yes",
       "",
       "y\\z",
       true,
       true,
       IDYES,
       true,
       "y\\z\\",
       "y/z",
       "",
       {kQuestion}},
      {"missing folder, No: nothing is created",
       "",
       "no\\more",
       true,
       false,
       IDNO,
       false,
       "",
       "",
       "no",
       {kQuestion}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    if (*c.existing) test::fs::create_directories(tmp.path() / c.existing);
    Recorder recorder(c.answer);
    const std::string base = ProgramPath(tmp.path()) + "\\";
    const std::string argument = base + c.path;

    EXPECT_EQ(CreateFolder(argument, c.ask, c.silent), c.result);

    EXPECT_EQ(recorder.boxes, c.boxes);
    if (*c.madeArgument) {
      EXPECT_EQ(recorder.created, std::vector<std::string>{base + c.madeArgument});
    } else {
      EXPECT_TRUE(recorder.created.empty());
    }
    if (*c.afterwards) {
      EXPECT_TRUE(test::fs::is_directory(tmp.path() / c.afterwards));
    }
    if (*c.absent) {
      EXPECT_FALSE(test::fs::exists(tmp.path() / c.absent));
    }
  }
}

TEST(CreateFolder, FailedCreationShowsTheStopBoxUnlessSilent) {
  struct Case {
    const char* name;
    bool ask;
    bool silent;
    std::vector<Box> boxes;
  };
  const Case cases[] = {
      {"not silent", false, false, {kFailure}},
      {"silent", false, true, {}},
      {"asked, Yes, then failed", true, false, {kQuestion, kFailure}},
      {"asked, Yes, failed silently", true, true, {kQuestion}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    // A file stands where the first folder should be, so the folders cannot be made.
    WriteBytes(tmp.path() / "blocker", "file");
    Recorder recorder(IDYES);

    EXPECT_FALSE(CreateFolder(ProgramPath(tmp.path()) + "\\blocker\\sub", c.ask, c.silent));

    EXPECT_EQ(recorder.boxes, c.boxes);
    EXPECT_EQ(recorder.created.size(), 1u);
    EXPECT_TRUE(test::fs::is_regular_file(tmp.path() / "blocker"));
  }
}

// A listing that fails for another reason than a missing folder ends the operation: no box,
// no creation. Shown through the seam, since a refused listing needs a second user.
TEST(CreateFolder, PathThatCannotBeExaminedGivesFalseWithoutAnyBox) {
  struct Case {
    const char* name;
    DWORD error;
    bool result;
    std::size_t creations;
  };
  const Case cases[] = {
      {"access denied", ERROR_ACCESS_DENIED, false, 0},
      {"invalid name", 123 /* ERROR_INVALID_NAME */, false, 0},
      {"folder missing: an empty listing, so creation follows", ERROR_PATH_NOT_FOUND, true, 1},
      {"file not found: an empty listing", ERROR_FILE_NOT_FOUND, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    Recorder recorder(IDYES);
    std::vector<std::string> patterns;
    Api().FindFirstFileA = [&patterns](LPCSTR pattern, LPWIN32_FIND_DATAA) {
      patterns.push_back(pattern);
      return INVALID_HANDLE_VALUE;
    };
    Api().GetLastError = [&c]() { return c.error; };
    const std::string base = ProgramPath(tmp.path());

    EXPECT_EQ(CreateFolder(base + "\\x", true, false), c.result);

    EXPECT_EQ(patterns, std::vector<std::string>{base + "\\x\\*"});
    EXPECT_EQ(recorder.created.size(), c.creations);
    if (c.result) {
      EXPECT_EQ(recorder.boxes, std::vector<Box>{kQuestion});
    } else {
      EXPECT_TRUE(recorder.boxes.empty());
    }
  }
}

TEST(CopyOneFile, ReplacesOrKeepsTheTargetAsAsked) {
  enum class After { kNoTarget, kNewContent, kOldContent };
  struct Case {
    const char* name;
    bool sourceExists;
    const char* target;  // below the target folder
    bool oldTarget;      // a target with the content "OLD" exists before
    bool failIfExists;
    bool result;
    After after;
  };
  const Case cases[] = {
      {"new target", true, "copy.bin", false, false, true, After::kNewContent},
      {"existing target replaced", true, "copy.bin", true, false, true, After::kNewContent},
      {"existing target kept with failIfExists", true, "copy.bin", true, true, false,
       After::kOldContent},
      {"new target with failIfExists", true, "copy.bin", false, true, true, After::kNewContent},
      {"missing source leaves the target", false, "copy.bin", true, false, false,
       After::kOldContent},
      {"missing target folder is not created", true, "missing\\copy.bin", false, false, false,
       After::kNoTarget},
  };
  // Binary content: a NUL and a CR LF come through unchanged.
  const std::string content("NEW\r\n\0x", 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir from;
    ScopedTempDir to;
    if (c.sourceExists) WriteBytes(from.path() / "source.bin", content);
    if (c.oldTarget) WriteBytes(to.path() / c.target, "OLD");

    EXPECT_EQ(CopyOneFile(ProgramPath(from.path()) + "\\source.bin",
                          ProgramPath(to.path()) + "\\" + c.target, c.failIfExists),
              c.result);

    std::set<std::string> expectedNames;
    switch (c.after) {
      case After::kNoTarget:
        EXPECT_FALSE(test::fs::exists(to.path() / "missing"));
        break;
      case After::kNewContent:
        EXPECT_EQ(ReadBytes(to.path() / c.target), content);
        expectedNames.insert(c.target);
        break;
      case After::kOldContent:
        EXPECT_EQ(ReadBytes(to.path() / c.target), "OLD");
        expectedNames.insert(c.target);
        break;
    }
    // Nothing else is left in the target folder: no temporary copy.
    EXPECT_EQ(NamesIn(to.path()), expectedNames);
  }
}

// A copy onto the source itself fails on Windows (the source is held open while the target is
// opened for writing), whatever the spelling; the file keeps its content and stays alone.
TEST(CopyOneFile, OntoItselfFailsAndLeavesTheFile) {
  struct Case {
    const char* name;
    const char* target;
    bool failIfExists;
    DWORD error;
  };
  const Case cases[] = {
      {"same spelling", "Tool.txt", false, ERROR_SHARING_VIOLATION},
      {"other case", "TOOL.TXT", false, ERROR_SHARING_VIOLATION},
      {"same spelling, keep an existing target", "Tool.txt", true, ERROR_FILE_EXISTS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteBytes(dir.path() / "Tool.txt", "TOOL");
    const std::string base = ProgramPath(dir.path());
    EXPECT_FALSE(CopyOneFile(base + "\\Tool.txt", base + "\\" + c.target, c.failIfExists));
    EXPECT_EQ(Api().GetLastError(), c.error);
    EXPECT_EQ(ReadBytes(dir.path() / "Tool.txt"), "TOOL");
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"Tool.txt"});
  }
}

// Windows names are found without regard to case, and an existing name keeps its case: no
// second folder or file beside it with the case the caller wrote.
TEST(FileOperations, ExistingNamesAreFoundWithoutRegardToCase) {
  ScopedTempDir tmp;
  test::fs::create_directories(tmp.path() / "Data");
  WriteBytes(tmp.path() / "Data" / "tool.exe", "OLD");
  WriteBytes(tmp.path() / "new.bin", "NEW");
  Recorder recorder(IDYES);
  const std::string base = ProgramPath(tmp.path());

  EXPECT_TRUE(CreateFolder(base + "\\DATA\\Sub", true, false));
  EXPECT_TRUE(CopyOneFile(base + "\\NEW.BIN", base + "\\data\\TOOL.EXE", false));

  EXPECT_EQ(recorder.boxes, std::vector<Box>{kQuestion});  // Sub was missing
  EXPECT_EQ(NamesIn(tmp.path()), (std::set<std::string>{"Data", "new.bin"}));
  EXPECT_EQ(NamesIn(tmp.path() / "Data"), (std::set<std::string>{"Sub", "tool.exe"}));
  EXPECT_EQ(ReadBytes(tmp.path() / "Data" / "tool.exe"), "NEW");
}

// The helper program stands in for a program, a document's opener records the document.
path HelperExe() {
  return path(ZARN_TEST_BIN_DIR) /
         (test::IsWindowsBuild() ? "zarn_testhelper.exe" : "zarn_testhelper");
}

// Waits for the helper's record line; empty when none came within the time.
std::string WaitForMarker(const path& marker) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = ReadBytes(marker);
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name.c_str());
    had_ = old != nullptr;
    if (had_) old_ = old;
    test::SetEnv(name, value);
  }
  ~ScopedEnv() {
    if (had_) {
      test::SetEnv(name_, old_);
    } else {
      test::UnsetEnv(name_);
    }
  }

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

TEST(ShellOpen, StartsAProgramAtOnce) {
  ScopedTempDir tmp;
  const path program = tmp.path() / (test::IsWindowsBuild() ? "tool.exe" : "tool");
  test::fs::copy_file(HelperExe(), program);
  const path marker = tmp.path() / "started.txt";
  ScopedEnv env("ZARN_HELPER_MARKER", marker.string());

  EXPECT_TRUE(ShellOpen(ProgramPath(program)));

  // No parameters reach the program: its record is an empty line.
  EXPECT_EQ(WaitForMarker(marker), "\n");
}

TEST(ShellOpen, FileThatDoesNotExistGivesFalse) {
  struct Case {
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"missing file", "absent.exe"},
      {"missing folder", "absent\\absent.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    EXPECT_FALSE(ShellOpen(ProgramPath(tmp.path()) + "\\" + c.path));
  }
}

// A document opens with the program associated with its type. On the host that is xdg-open:
// a recording stand-in comes first on PATH. On Windows the test associates its own file type
// with the helper program for the length of the test (reg.exe, machine-wide classes, which Wine
// as well as Windows merges into HKEY_CLASSES_ROOT).
TEST(ShellOpen, OpensADocumentWithItsTypesProgram) {
  ScopedTempDir tmp;
  const path marker = tmp.path() / "opened.txt";
  ScopedEnv markerEnv("ZARN_HELPER_MARKER", marker.string());
  const path document = tmp.path() / "Brief.zarntestdoc";
  WriteBytes(document, "Sehr geehrte Damen und Herren");

  if (test::IsWindowsBuild()) {
    const path opener = tmp.path() / "opener.exe";
    test::fs::copy_file(HelperExe(), opener);
    const path reg = "C:\\windows\\system32\\reg.exe";
    const std::string classes = "HKLM\\Software\\Classes\\";
    struct Key {
      std::string key;
      std::string value;
    };
    const Key keys[] = {
        {classes + ".zarntestdoc", "ZarnTestDocument"},
        {classes + "ZarnTestDocument\\shell\\open\\command", opener.string() + " %1"}};
    for (const Key& k : keys) {
      ASSERT_EQ(
          test::RunProgram(reg, {"add", k.key, "/ve", "/d", k.value, "/f"}, {}, 30000).exitCode, 0);
    }
    const bool opened = ShellOpen(ProgramPath(document));
    const std::string record = WaitForMarker(marker);
    for (const char* key : {"ZarnTestDocument", ".zarntestdoc"}) {
      test::RunProgram(reg, {"delete", classes + key, "/f"}, {}, 30000);
    }
    EXPECT_TRUE(opened);
    // The opener receives the document's path; compared without regard to case, as Windows
    // may hand it on in another case.
    std::string lowered = record;
    for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(lowered.find("brief.zarntestdoc"), std::string::npos) << record;
  } else {
    const path bin = tmp.path() / "bin";
    test::fs::create_directories(bin);
    test::fs::copy_file(HelperExe(), bin / "xdg-open");
    const char* oldPath = std::getenv("PATH");
    ScopedEnv pathEnv("PATH", bin.string() + ":" + (oldPath != nullptr ? oldPath : ""));

    EXPECT_TRUE(ShellOpen(ProgramPath(document)));

    EXPECT_EQ(WaitForMarker(marker), document.string() + "\n");
  }
}

}  // namespace
}  // namespace zarn

// The report reads a log that workstations append to at the same moment: its open must never
// keep the updater's appender out, and an administrator may rename or delete the log while the
// report reads it. The appender here opens the file the way the updater's log writer does
// (append access, sharing read and write), through the seam.
#include <gtest/gtest.h>

#include <string>

#include "platform/report_io.h"
#include "platform/win32api.h"
#include "report/fleet_summary.h"
#include "support/TestSupport.h"

namespace zarn::report {
namespace {

using test::ReadBytes;
using test::ScopedTempDir;
using test::WriteBytes;

const std::string kHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"Description\"\r\n";
const std::string kFirst =
    "\"24.12.2005 17:05:09\";\"42\";\"41\";\"PC1\";\"anna\";\"FileCopy\";\"c:\\a.exe\";\"OK\";"
    "\"Success: filecopy a.exe\"\r\n";
const std::string kSecond =
    "\"24.12.2005 17:06:00\";\"42\";\"41\";\"PC2\";\"bert\";\"FileCopy\";\"c:\\a.exe\";"
    "\"Failed\";\"Error: filecopy a.exe\"\r\n";

// Read access as well as append, as the updater asks for its byte-range turn.
constexpr DWORD kAppendAccess = FILE_APPEND_DATA | 0x0001;

HANDLE OpenLikeTheUpdater(const std::string& path) {
  return Api().CreateFileA(path.c_str(), kAppendAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string ReadAll(SharedReadFile& file) {
  std::string bytes;
  char buffer[256];
  for (;;) {
    const std::ptrdiff_t n = file.Read(buffer, sizeof buffer);
    EXPECT_GE(n, 0);
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

TEST(SharedRead, TheUpdaterAppendsWhileTheReportReads) {
  ScopedTempDir folder;
  const std::string path = JoinPath(folder.str(), "LogFile.txt");
  WriteBytes(path, kHeader + kFirst);

  SharedReadFile reader;
  ASSERT_TRUE(reader.Open(path));
  const HANDLE appender = OpenLikeTheUpdater(path);
  ASSERT_NE(appender, INVALID_HANDLE_VALUE) << "the reader kept the appender out";
  DWORD written = 0;
  EXPECT_TRUE(Api().WriteFile(appender, kSecond.data(), static_cast<DWORD>(kSecond.size()),
                              &written, nullptr));
  EXPECT_EQ(written, kSecond.size());
  Api().CloseHandle(appender);
  EXPECT_EQ(ReadAll(reader), kHeader + kFirst + kSecond);
}

TEST(SharedRead, TheReportReadsWhileTheUpdaterHoldsTheFile) {
  ScopedTempDir folder;
  const std::string path = JoinPath(folder.str(), "LogFile.txt");
  WriteBytes(path, kHeader + kFirst);
  const HANDLE appender = OpenLikeTheUpdater(path);
  ASSERT_NE(appender, INVALID_HANDLE_VALUE);
  const FolderSummary f = SummariseFolder(folder.str(), {});
  Api().CloseHandle(appender);
  EXPECT_TRUE(f.activity.readable);
  EXPECT_EQ(f.activity.records, 1);
  ASSERT_EQ(f.computers.size(), 1u);
  EXPECT_EQ(f.computers[0].computer, "PC1");
}

TEST(SharedRead, TheLogMayBeRenamedAndDeletedWhileOpen) {
  ScopedTempDir folder;
  const std::string path = JoinPath(folder.str(), "LogFile.txt");
  WriteBytes(path, kHeader + kFirst);
  SharedReadFile reader;
  ASSERT_TRUE(reader.Open(path));
  std::error_code ec;
  test::fs::rename(path, folder.path() / "LogFile-old.txt", ec);
  EXPECT_FALSE(ec) << ec.message();
  test::fs::remove(folder.path() / "LogFile-old.txt", ec);
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_EQ(ReadAll(reader), kHeader + kFirst);
}

TEST(SharedRead, MissingIsToldFromUnreadable) {
  ScopedTempDir folder;
  SharedReadFile missing;
  EXPECT_FALSE(missing.Open(JoinPath(folder.str(), "LogFile.txt")));
  EXPECT_TRUE(missing.Missing());
  SharedReadFile inMissingFolder;
  EXPECT_FALSE(inMissingFolder.Open(JoinPath(JoinPath(folder.str(), "gone"), "LogFile.txt")));
  EXPECT_TRUE(inMissingFolder.Missing());
}

// The host finds the log whatever the case of its name, as the updater's stand-ins find paths;
// Windows does so by itself.
TEST(SharedRead, TheNameIsFoundWithoutRegardToCase) {
  ScopedTempDir folder;
  WriteBytes(folder.path() / "LOGFILE.TXT", kHeader + kFirst);
  const FolderSummary f = SummariseFolder(folder.str(), {});
  EXPECT_TRUE(f.activity.found);
  EXPECT_EQ(f.activity.records, 1);
}

}  // namespace
}  // namespace zarn::report

// A whole update through the built program: folders, copies, a COM server, a font and a started
// program, with successes and failures; then the folders and files, both logs, the version file
// and the started program are checked.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

#include "settings/identity.h"
#include "support/ProgramRun.h"

namespace zarn::test {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

fs::path BinFile(const std::string& stem, const char* windowsExt, const char* hostExt) {
  return fs::path(ZARN_TEST_BIN_DIR) / (stem + (IsWindowsBuild() ? windowsExt : hostExt));
}

// A file of the host system as the test program sees it (Wine shows "/" as drive Z:).
fs::path HostFile(const std::string& unixPath) {
  return IsWindowsBuild() ? fs::path("Z:" + unixPath) : fs::path(unixPath);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + 2;
  }
  EXPECT_EQ(from, text.size()) << "text after the last CR LF";
  return lines;
}

struct LogRecord {
  std::string action;
  std::string parameters;
  std::string result;
  std::string description;
};

// Every record must be exactly as expected but for the timestamp, of which only the form is
// checked: the short date, and the time unless it is midnight.
void ExpectLog(const fs::path& file, const char* lastHeader, const std::vector<LogRecord>& want) {
  SCOPED_TRACE(file.string());
  const std::vector<std::string> lines = Lines(ReadBytes(file));
  ASSERT_EQ(lines.size(), want.size() + 1);
  EXPECT_EQ(lines[0], std::string("\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";"
                                  "\"NetUser\";\"Action\";\"Parameters\";\"Result\";\"") +
                          lastHeader + "\"");
  const std::string who = "\"" + GetMachineName() + "\";\"" + GetNetUserName() + "\";";
  const std::regex stamp("^\"[0-9][0-9./-]+[0-9]( [0-9:]+( ?[AP]M)?)?\";");
  for (std::size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE(k);
    const std::string& line = lines[k + 1];
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, stamp)) << line;
    const std::string rest = line.substr(m.length());
    EXPECT_EQ(rest, "\"2\";\"1\";" + who + "\"" + want[k].action + "\";\"" + want[k].parameters +
                        "\";\"" + want[k].result + "\";\"" + want[k].description + "\"");
  }
}

TEST(FullUpdate, FoldersCopiesServersFontsAndAProgramWithSuccessesAndFailures) {
  ProgramRun run;
  const fs::path server = run.scratch() / "server";
  const fs::path app = run.scratch() / "app";
  const std::string appText = ProgramPath(app);
  const std::string fontName = "ZarnTestCorp.ttf";
  const fs::path fonts = run.windowsDir() / "Fonts";
  fs::create_directories(fonts);
  struct FontCleanup {
    fs::path file;
    ~FontCleanup() {
      std::error_code ec;
      fs::remove(file, ec);
    }
  } fontCleanup{fonts / fontName};

  WriteBytes(server / "Tool.txt", "tool v2\r\n");
  WriteBytes(server / "Existing.txt", "new content\r\n");
  fs::copy_file(BinFile("zarn_comserver_ok", ".dll", ".so"), server / "GoodCtl.dll");
  fs::copy_file(BinFile("zarn_comserver_noentry", ".dll", ".so"), server / "PlainLib.dll");
  fs::copy_file(BinFile("zarn_marker", ".exe", ""), server / "Starter.exe");
  fs::copy_file(HostFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), server / fontName);
  WriteBytes(app / "existing.txt", "old content\r\n");

  WriteBytes(server / "Update.ini",
             "[Update]\r\nUpdateVersion=2\r\nAppPath=" + appText +
                 "\r\nNewFolders=3\r\nCopyFiles=5\r\nCOMRegister=2\r\nFonts=1\r\n"
                 "ExecuteFiles=1\r\nShowProgressBar=true\r\nBreakTime=1\r\n"
                 "WriteLogfile=true\r\nWriteErrorLogfile=on\r\n"
                 "[NewFolder]\r\n1=%AppPath%\\A\\B\\C\r\n2=\r\n3=%apppath%\\Daten\r\n"
                 "[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n2=%apppath%\\Existing.txt\r\n"
                 "3=%apppath%\\Missing.txt\r\n4=%apppath%\\Starter.exe\r\n"
                 "[Reg]\r\n1=%apppath%\\GoodCtl.dll\r\n2=%apppath%\\PlainLib.dll\r\n"
                 "[Font]\r\n1=fonts\\" +
                 fontName +
                 "\r\n"
                 "[StartExe]\r\n1=%apppath%\\Starter.exe\r\n");
  run.WriteVersionFile("ZarnVersionFull.ini", ProgramPath(server), "1", "DE");

  ASSERT_TRUE(run.Run());

  // Folders and files.
  EXPECT_TRUE(fs::is_directory(app / "a" / "b" / "c"));
  EXPECT_TRUE(fs::is_directory(app / "daten"));
  EXPECT_EQ(ReadBytes(app / "tool.txt"), "tool v2\r\n");
  EXPECT_EQ(ReadBytes(app / "existing.txt"), "new content\r\n");
  EXPECT_FALSE(fs::exists(app / "missing.txt"));
  EXPECT_TRUE(fs::exists(app / "goodctl.dll"));
  EXPECT_TRUE(fs::exists(app / "plainlib.dll"));
  EXPECT_EQ(ReadBytes(fonts / fontName), ReadBytes(server / fontName));
  // The program was started and does not keep the run waiting; give it a moment to write.
  const fs::path started = app / "starter.exe.started";
  for (int i = 0; i < 100 && !fs::exists(started); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(fs::exists(started));

  // The new version.
  EXPECT_NE(ReadBytes(run.windowsDir() / "ZarnVersionFull.ini").find("Clientversion=2\r\n"),
            std::string::npos);

  // Both logs, record for record.
  const std::string base = Lower(appText);
  const std::string fontTarget = ProgramPath(run.windowsDir()) + "\\Fonts\\" + fontName;
  const std::vector<LogRecord> activity = {
      {"New Folder", base + "\\a\\b\\c", "OK", "Success: new folder " + base + "\\a\\b\\c"},
      {"New Folder", base + "\\daten", "OK", "Success: new folder " + base + "\\daten"},
      {"FileCopy", base + "\\tool.txt", "OK", "Success: filecopy Tool.txt"},
      {"FileCopy", base + "\\existing.txt", "OK", "Success: filecopy Existing.txt"},
      {"FileCopy", base + "\\missing.txt", "Failed", "Error: filecopy Missing.txt"},
      {"FileCopy", base + "\\starter.exe", "OK", "Success: filecopy Starter.exe"},
      // Key 5 is missing: an empty entry, a failed copy with an empty name.
      {"FileCopy", "", "Failed", "Error: filecopy "},
      {"FileCopy", base + "\\goodctl.dll", "OK", "Success: filecopy COM-Server GoodCtl.dll"},
      {"Register COM-Server", base + "\\goodctl.dll", "OK",
       "Success: register COM-Server GoodCtl.dll"},
      {"FileCopy", base + "\\plainlib.dll", "OK", "Success: filecopy COM-Server PlainLib.dll"},
      {"Register COM-Server", base + "\\plainlib.dll", "Failed",
       "Error: register COM-Server PlainLib.dll"},
      {"File Copy", fontTarget, "OK", "Success: filecopy font " + fontName},
      {"Register Font", fontTarget, "OK", "Success: register font " + fontName},
      {"Execute File", base + "\\starter.exe", "OK", "Success: execute file Starter.exe"},
  };
  ExpectLog(server / "LogFile.txt", "Description", activity);
  const std::vector<LogRecord> errors = {
      {"FileCopy", base + "\\missing.txt", "Failed", "Error: filecopy Missing.txt"},
      {"FileCopy", "", "Failed", "Error: filecopy "},
      {"Register COM-Server", base + "\\plainlib.dll", "Failed",
       "Error: register COM-Server PlainLib.dll"},
  };
  ExpectLog(server / "ErrorLog.txt", "ErrorDescription", errors);

  // Both logs are CSV with ";" and nine fields per line, as a spreadsheet reads them.
  for (const char* name : {"LogFile.txt", "ErrorLog.txt"}) {
    SCOPED_TRACE(name);
    for (const std::string& line : Lines(ReadBytes(server / name))) {
      std::size_t fields = 1;
      for (char c : line) fields += c == ';';
      EXPECT_EQ(fields, 9u) << line;
    }
  }
}

}  // namespace
}  // namespace zarn::test

// Fonts that stay installed and COM servers that cannot take the run down, through the built
// program: the font list names the font afterwards and a new process finds it; every kind of
// test server leaves the rest of the update carried out and the version written.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/ProgramRun.h"
#include "system/registration_child.h"

namespace zarn::test {
namespace {

using Clock = std::chrono::steady_clock;

fs::path BinFile(const std::string& stem, const char* windowsExt, const char* hostExt) {
  return fs::path(ZARN_TEST_BIN_DIR) / (stem + (IsWindowsBuild() ? windowsExt : hostExt));
}

// The log's records as "action|result|description", the timestamp and the rest left out.
std::vector<std::string> Records(const fs::path& log) {
  std::vector<std::string> out;
  const std::string text = ReadBytes(log);
  std::size_t from = text.find("\r\n");  // after the header
  while (from != std::string::npos && from + 2 < text.size()) {
    const std::size_t end = text.find("\r\n", from + 2);
    const std::string line = text.substr(from + 2, end - from - 2);
    std::vector<std::string> fields;
    for (std::size_t at = 0; at <= line.size();) {
      std::size_t semi = line.find(';', at);
      if (semi == std::string::npos) semi = line.size();
      std::string f = line.substr(at, semi - at);
      if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = f.substr(1, f.size() - 2);
      fields.push_back(f);
      at = semi + 1;
    }
    if (fields.size() == 9) out.push_back(fields[5] + "|" + fields[7] + "|" + fields[8]);
    from = end;
  }
  return out;
}

TEST(FontsForGood, TheListNamesTheFontAndANewProcessFindsIt) {
  ProgramRun run;
  const fs::path server = run.scratch() / "server";
  const fs::path fonts = run.windowsDir() / "Fonts";
  fs::create_directories(fonts);
  fs::create_directories(server);
  struct FontCleanup {
    fs::path file;
    ~FontCleanup() {
      std::error_code ec;
      fs::remove(file, ec);
    }
  } cleanup{fonts / "ZarnFace.ttf"};
  fs::copy_file(fs::path(ZARN_TEST_BIN_DIR) / "ZarnTestFace.ttf", server / "ZarnFace.ttf");
  WriteBytes(server / "Update.ini",
             "[Update]\r\nUpdateVersion=2\r\nFonts=1\r\nWriteLogfile=true\r\n"
             "[Font]\r\n1=fonts\\ZarnFace.ttf\r\n");
  run.WriteVersionFile("ZarnVersionFont.ini", ProgramPath(server), "1", "DE");

  ASSERT_TRUE(run.Run());

  EXPECT_EQ(Records(server / "LogFile.txt"),
            (std::vector<std::string>{"File Copy|OK|Success: filecopy font ZarnFace.ttf",
                                      "Register Font|OK|Success: register font ZarnFace.ttf"}));
  int listed = 0;
  for (const auto& [name, data] : ReadFontList()) {
    listed += data == "ZarnFace.ttf";
    if (data == "ZarnFace.ttf") {
      EXPECT_EQ(name, "Zarn Test Face (TrueType)");
    }
  }
  EXPECT_EQ(listed, 1);
  if (IsWindowsBuild()) {
    // That Windows loads the listed font after a restart is shown by the script test
    // FontsForGood.AfterAWineserverRestart, in a prefix of its own.
    return;
  }
  // A fresh process, fontconfig's own lister, with the same FONTCONFIG_PATH.
  const fs::path listing = run.scratch() / "fc-list.txt";
  const RunResult lister =
      RunProgram("/usr/bin/fc-list", {"--format", "%{file}|%{fullname}\n", "Zarn Test Face"}, {},
                 30000, listing);
  ASSERT_TRUE(lister.finished);
  EXPECT_EQ(ReadBytes(listing), (fonts / "ZarnFace.ttf").string() + "|Zarn Test Face\n");
}

TEST(ComServers, NoServerStopsTheRun) {
  struct Case {
    const char* name;
    const char* server;
    const char* result;  // of the first registration
    int maxSeconds;
  };
  const Case cases[] = {
      {"S_OK", "ok", "OK", 20},
      {"S_FALSE", "sfalse", "Failed", 20},
      {"E_FAIL", "fail", "Failed", 20},
      {"no entry point", "noentry", "Failed", 20},
      {"a null pointer write", "crash", "Failed", 20},
      {"an exit with code 0", "exit", "Failed", 20},
      {"a hang past the time-out", "hang", "Failed", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    const fs::path server = run.scratch() / "server";
    const fs::path app = run.scratch() / "app";
    fs::create_directories(server);
    fs::copy_file(BinFile(std::string("zarn_comserver_") + c.server, ".dll", ".so"),
                  server / "First.dll");
    fs::copy_file(BinFile("zarn_comserver_ok", ".dll", ".so"), server / "Later.dll");
    fs::copy_file(BinFile("zarn_marker", ".exe", ""), server / "Starter.exe");
    WriteBytes(server / "Update.ini",
               "[Update]\r\nUpdateVersion=2\r\nAppPath=" + ProgramPath(app) +
                   "\r\nNewFolders=1\r\nCOMRegister=2\r\nCopyFiles=1\r\nExecuteFiles=1\r\n"
                   "WriteLogfile=true\r\n[NewFolder]\r\n1=%apppath%\r\n"
                   "[CopyFiles]\r\n1=%apppath%\\Starter.exe\r\n"
                   "[Reg]\r\n1=%apppath%\\First.dll\r\n2=%apppath%\\Later.dll\r\n"
                   "[StartExe]\r\n1=%apppath%\\Starter.exe\r\n");
    run.WriteVersionFile("ZarnVersionServer.ini", ProgramPath(server), "1", "DE");
    const auto start = Clock::now();

    ASSERT_TRUE(run.Run(c.maxSeconds * 1000));

    EXPECT_LT(Clock::now() - start, std::chrono::seconds(c.maxSeconds));
    const std::vector<std::string> records = Records(server / "LogFile.txt");
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[3], std::string("Register COM-Server|") + c.result + "|" +
                              (std::string(c.result) == "OK" ? "Success" : "Error") +
                              ": register COM-Server First.dll");
    EXPECT_EQ(records[5], "Register COM-Server|OK|Success: register COM-Server Later.dll");
    EXPECT_EQ(records[6], "Execute File|OK|Success: execute file Starter.exe");
    const fs::path started = app / "starter.exe.started";
    for (int i = 0; i < 100 && !fs::exists(started); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(fs::exists(started));
    EXPECT_NE(ReadBytes(run.windowsDir() / "ZarnVersionServer.ini").find("Clientversion=2\r\n"),
              std::string::npos);
  }
}

// The program takes no arguments and ignores what it is given, the child's private argument
// too unless it comes exactly as the program itself passes it.
TEST(ComServers, ArgumentsOtherThanTheChildsAreIgnored) {
  const std::vector<std::vector<std::string>> cases = {
      {"--help"},
      {"/S", "C:\\x.dll"},
      {kRegistrationChildArgument},
      {kRegistrationChildArgument, "register"},
      {kRegistrationChildArgument, "install", "x.dll"},
      {kRegistrationChildArgument, "register", "x.dll", "more"},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    ProgramRun run;
    const fs::path server = run.scratch() / "server";
    WriteBytes(server / "Update.ini",
               "[Update]\r\nUpdateVersion=2\r\nNewFolders=1\r\n[NewFolder]\r\n1=" +
                   ProgramPath(run.scratch() / "made") + "\r\n");
    run.WriteVersionFile("ZarnVersionArgs.ini", ProgramPath(server), "1", "DE");

    const RunResult result =
        RunProgram(ProgramExe(), args, run.Environment(), 60000, run.OutputFile());

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(fs::is_directory(run.scratch() / "made"));
    EXPECT_NE(ReadBytes(run.windowsDir() / "ZarnVersionArgs.ini").find("Clientversion=2\r\n"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace zarn::test

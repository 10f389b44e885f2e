// Each file of a run is read once: per client the version file and Update.ini, the language file
// of a pending update (or the German file in its place), counted through the seam's file calls;
// and a run that meets a new Update.ini half-way uses the version it read first throughout.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_toolkit.h"
#include "settings/profile.h"
#include "support/ScopedWindowsDir.h"
#include "ui/language_texts.h"
#include "update/run.h"

namespace zarn {
namespace {

using test::ScopedTempDir;
using test::ScopedWindowsDir;
using test::WriteBytes;

const char kLogHeader[] =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"Description\"\r\n";
const char kErrorLogHeader[] =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"ErrorDescription\"\r\n";

std::string LanguageFile(const std::string& tag) {
  std::string text = "[Values]\r\n";
  for (const std::string& key : LanguageTextKeys()) text += key + "=" + tag + " " + key + "\r\n";
  return text;
}

// The name after the last separator, in lower case: how the counts are kept.
std::string BaseName(const std::string& path) {
  std::string name = path.substr(path.find_last_of("\\/") + 1);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return name;
}

// A Windows directory with clients and their update folders, a run over them, and the seam's
// file calls counted by the name of the file (each client has a folder of its own).
class CountedRun {
 public:
  CountedRun() {
    Api().Sleep = [](DWORD) {};
    Api().ExitWindowsEx = [](UINT, DWORD) { return FALSE; };
    const Win32Api real = Api();
    Api().CreateFileA = [this, real](LPCSTR name, DWORD access, DWORD share,
                                     LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                     HANDLE templateFile) {
      ++opens[name];
      if ((access & GENERIC_WRITE) != 0) ++writeOpens[name];
      if (beforeOpen) beforeOpen(name);
      return real.CreateFileA(name, access, share, security, disposition, flags, templateFile);
    };
    Api().GetPrivateProfileStringA = [this, real](LPCSTR app, LPCSTR key, LPCSTR def, LPSTR ret,
                                                  DWORD size, LPCSTR file) {
      ++profileReads;
      return real.GetPrivateProfileStringA(app, key, def, ret, size, file);
    };
    Api().WritePrivateProfileStringA = [this, real](LPCSTR app, LPCSTR key, LPCSTR value,
                                                    LPCSTR file) {
      ++profileWrites;
      return real.WritePrivateProfileStringA(app, key, value, file);
    };
  }

  // A client and its own update folder; returns the folder.
  const ScopedTempDir& AddClient(const std::string& versionFile, const std::string& installed,
                                 const std::string& language, const std::string& descriptor) {
    servers.emplace_back(std::make_unique<ScopedTempDir>());
    const ScopedTempDir& server = *servers.back();
    WriteBytes(server.path() / "Update.ini", descriptor);
    WriteBytes(windows.path() / versionFile, "[Update]\r\nServerpath=" + server.str() +
                                                 "\r\nClientversion=" + installed +
                                                 "\r\nLanguage=" + language + "\r\n");
    return server;
  }

  // Opens of one file: a path under the Windows directory or a client's update folder.
  int Opens(const std::string& path) const {
    const auto found = opens.find(path);
    return found == opens.end() ? 0 : found->second;
  }
  // Opens of one file for writing.
  int WriteOpens(const std::string& path) const {
    const auto found = writeOpens.find(path);
    return found == writeOpens.end() ? 0 : found->second;
  }
  int OpensNamed(const std::string& baseName) const {
    int n = 0;
    for (const auto& [path, count] : opens) {
      if (BaseName(path) == baseName) n += count;
    }
    return n;
  }

  void Run() { RunUpdates(run); }

  ScopedWindowsDir windows;  // restores the whole seam table when the run ends
  headless::ScopedHeadlessToolkit ui;
  std::vector<std::unique_ptr<ScopedTempDir>> servers;
  std::map<std::string, int> opens;
  std::map<std::string, int> writeOpens;
  std::function<void(const std::string&)> beforeOpen;
  int profileReads = 0;
  int profileWrites = 0;
  RunState run;
};

TEST(ReadOnce, NothingToDoOpensEachVersionFileAndUpdateIniOnce) {
  struct Case {
    const char* name;
    int clients;
    const char* installed;
  };
  const Case cases[] = {
      {"one client up to date", 1, "5"},
      {"three clients up to date", 3, "5"},
      {"three clients newer than offered", 3, "9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountedRun r;
    std::vector<std::string> descriptors;
    for (int k = 0; k < c.clients; ++k) {
      const ScopedTempDir& server =
          r.AddClient("ZarnVersion" + std::to_string(k) + ".ini", c.installed, "DE",
                      "[Update]\r\nUpdateVersion=5\r\nCopyFiles=2\r\nShowProgressBar=on\r\n"
                      "[CopyFiles]\r\n1=a.dll\r\n2=b.dll\r\n");
      descriptors.push_back(server.str() + "\\Update.ini");
    }
    WriteBytes(r.windows.path() / "ZarnLanguage_DE.ini", LanguageFile("DE"));
    r.Run();
    for (int k = 0; k < c.clients; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(r.Opens(r.windows.str() + "\\ZarnVersion" + std::to_string(k) + ".ini"), 1);
      EXPECT_EQ(r.Opens(descriptors[k]), 1);
    }
    EXPECT_EQ(r.opens.size(), static_cast<std::size_t>(2 * c.clients)) << "no other file opened";
    EXPECT_EQ(r.profileReads, 0);
    EXPECT_EQ(r.profileWrites, 0);
  }
}

TEST(ReadOnce, PendingUpdateOpensEachFileOnceAndEachLogOncePerLine) {
  struct Case {
    const char* name;
    const char* language;
    std::vector<const char*> languageFiles;  // present in the Windows directory
    std::map<std::string, int> languageOpens;
    int clients;  // pending clients of that language, each with its own folder
    std::string textsFrom;
  };
  const Case cases[] = {
      {"its own language file", "EN", {"DE", "EN"}, {{"zarnlanguage_en.ini", 1}}, 1, "EN"},
      {"the German file for a language without one",
       "FR",
       {"DE"},
       {{"zarnlanguage_de.ini", 1}},
       1,
       "DE"},
      {"a blank language reads the German file", "", {"DE"}, {{"zarnlanguage_de.ini", 1}}, 1, "DE"},
      {"no language file at all: the German one is tried once",
       "FR",
       {},
       {{"zarnlanguage_de.ini", 1}},
       1,
       ""},
      {"two clients of one language read its file once",
       "EN",
       {"DE", "EN"},
       {{"zarnlanguage_en.ini", 1}},
       2,
       "EN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountedRun r;
    for (const char* tag : c.languageFiles) {
      WriteBytes(r.windows.path() / ("ZarnLanguage_" + std::string(tag) + ".ini"),
                 LanguageFile(tag));
    }
    // Three failing copies, each logged to both logs; the logs exist, so every line is one open.
    std::vector<std::string> folders;
    for (int k = 0; k < c.clients; ++k) {
      const ScopedTempDir& server =
          r.AddClient("ZarnVersion" + std::to_string(k) + ".ini", "1", c.language,
                      "[Update]\r\nUpdateVersion=2\r\nCopyFiles=3\r\nWriteLogfile=on\r\n"
                      "WriteErrorLogfile=true\r\nShowProgressBar=-1\r\n"
                      "[CopyFiles]\r\n1=missing1.dll\r\n2=missing2.dll\r\n3=missing3.dll\r\n");
      WriteBytes(server.path() / "LogFile.txt", kLogHeader);
      WriteBytes(server.path() / "ErrorLog.txt", kErrorLogHeader);
      folders.push_back(server.str());
    }
    r.Run();
    for (int k = 0; k < c.clients; ++k) {
      SCOPED_TRACE(k);
      // One read, and before the first action one open for writing that changes nothing (the
      // write-back itself goes through the profile call).
      const std::string versionFile =
          r.windows.str() + "\\ZarnVersion" + std::to_string(k) + ".ini";
      EXPECT_EQ(r.Opens(versionFile), 2);
      EXPECT_EQ(r.WriteOpens(versionFile), 1);
      EXPECT_EQ(r.Opens(folders[k] + "\\Update.ini"), 1);
      EXPECT_EQ(r.Opens(folders[k] + "\\LogFile.txt"), 3);
      EXPECT_EQ(r.Opens(folders[k] + "\\ErrorLog.txt"), 3);
    }
    for (const char* tag : {"de", "en", "fr"}) {
      const std::string name = "zarnlanguage_" + std::string(tag) + ".ini";
      SCOPED_TRACE(name);
      const auto want = c.languageOpens.find(name);
      EXPECT_EQ(r.OpensNamed(name), want == c.languageOpens.end() ? 0 : want->second);
    }
    EXPECT_EQ(r.profileReads, 0);
    // The write-back stays the profile call, once per pending client.
    EXPECT_EQ(r.profileWrites, c.clients);
    // The texts arrived from the file that was read.
    EXPECT_EQ(r.run.texts.ProgressInfo, c.textsFrom.empty() ? "" : c.textsFrom + " ProgressInfo");
  }
}

// The administrator saves a new Update.ini while the run is between its [Update] keys and its
// lists. The run must install one version of the file: the one it read first, its lists and
// its version number together, and the new one waits for the next start.
TEST(ReadOnce, UpdateIniReplacedDuringTheRunIsNotMixedIn) {
  struct Case {
    const char* name;
    const char* trigger;  // the file whose opening the replacement comes just before
  };
  const Case cases[] = {
      {"replaced before the language file is read", "zarnlanguage_de.ini"},
      {"replaced before the first log line", "logfile.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountedRun r;
    WriteBytes(r.windows.path() / "ZarnLanguage_DE.ini", LanguageFile("DE"));
    ScopedTempDir target;
    const std::string targetDir = test::ProgramPath(target.path());
    const ScopedTempDir& server =
        r.AddClient("ZarnVersion.ini", "1", "DE",
                    "[Update]\r\nUpdateVersion=2\r\nCopyFiles=1\r\nWriteLogfile=on\r\n"
                    "[CopyFiles]\r\n1=" +
                        targetDir + "\\old.txt\r\n");
    WriteBytes(server.path() / "old.txt", "old");
    WriteBytes(server.path() / "new.txt", "new");
    WriteBytes(server.path() / "LogFile.txt", kLogHeader);
    const std::string newDescriptor =
        "[Update]\r\nUpdateVersion=3\r\nCopyFiles=2\r\n"
        "WriteLogfile=on\r\n[CopyFiles]\r\n1=" +
        targetDir + "\\new.txt\r\n2=" + targetDir + "\\new.txt\r\n";
    bool replaced = false;
    r.beforeOpen = [&](const std::string& name) {
      if (!replaced && BaseName(name) == c.trigger) {
        WriteBytes(server.path() / "Update.ini", newDescriptor);
        replaced = true;
      }
    };
    r.Run();
    ASSERT_TRUE(replaced) << "the run never reached the point of the replacement";
    EXPECT_TRUE(test::fs::exists(target.path() / "old.txt"));
    EXPECT_FALSE(test::fs::exists(target.path() / "new.txt"));
    EXPECT_EQ(r.run.totalActions, 1);
    // The version written back is the one whose lists ran.
    EXPECT_EQ(ReadIniString(r.windows.str() + "\\ZarnVersion.ini", "Update", "Clientversion"), "2");
    EXPECT_EQ(r.Opens(server.str() + "\\Update.ini"), 1);
    // The next start sees the new file and installs it.
    RunState next;
    RunUpdates(next);
    EXPECT_TRUE(test::fs::exists(target.path() / "new.txt"));
    EXPECT_EQ(ReadIniString(r.windows.str() + "\\ZarnVersion.ini", "Update", "Clientversion"), "3");
  }
}

}  // namespace
}  // namespace zarn

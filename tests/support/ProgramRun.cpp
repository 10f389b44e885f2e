#include "support/ProgramRun.h"

#include <fstream>
#include <sstream>

#include "platform/win32api.h"
#include "settings/system_dirs.h"

namespace zarn::test {
namespace {

bool IsProgramFile(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool ini = lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".ini") == 0;
  return ini && (lower.rfind("zarnversion", 0) == 0 || lower.rfind("zarnlanguage_", 0) == 0);
}

// Moves the program's files from one folder to another.
void MoveProgramFiles(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(from, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && IsProgramFile(name)) fs::rename(entry.path(), to / name, ec);
  }
}

void RemoveProgramFiles(const fs::path& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_regular_file() && IsProgramFile(entry.path().filename().string())) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
      fs::remove(entry.path(), ec);
    }
  }
}

// Moves every file of one folder into another (made when needed).
void MoveAllFiles(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!fs::is_directory(from, ec)) return;
  fs::create_directories(to, ec);
  for (const auto& entry : fs::directory_iterator(from, ec)) {
    if (entry.is_regular_file()) fs::rename(entry.path(), to / entry.path().filename(), ec);
  }
}

}  // namespace

ProgramRun::ProgramRun() {
  if (IsWindowsBuild()) {
    windows_ = fs::path(GetWindowsDir());
    aside_ = tools_.path() / "aside";
    fs::create_directories(aside_);
    MoveProgramFiles(windows_, aside_);
    char common[MAX_PATH + 1] = {};
    if (Api().SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                               common) == S_OK) {
      state_ = fs::path(common);
    }
    spoolAside_ = tools_.path() / "spool-aside";
    if (!state_.empty()) MoveAllFiles(SpoolFolder(), spoolAside_);
  } else {
    windows_ = hostWindows_.path();
    state_ = tools_.path() / "state";
    fs::create_directories(state_);
  }
  stubDir_ = tools_.path() / "stub-bin";
  fs::create_directories(stubDir_);
  if (!IsWindowsBuild()) {
    const fs::path stub = stubDir_ / "systemctl";
    WriteBytes(stub, "#!/bin/sh\necho \"$*\" >> \"" + (stubDir_ / "systemctl.log").string() +
                         "\"\nexit 0\n");
    fs::permissions(stub, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  }
}

ProgramRun::~ProgramRun() {
  if (IsWindowsBuild()) {
    RemoveProgramFiles(windows_);
    MoveProgramFiles(aside_, windows_);
    if (!state_.empty()) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(SpoolFolder(), ec)) fs::remove(entry, ec);
      MoveAllFiles(spoolAside_, SpoolFolder());
    }
  }
}

void ProgramRun::WriteVersionFile(const std::string& name, const std::string& serverPath,
                                  const std::string& version, const std::string& language) {
  WriteBytes(windows_ / name, "[Update]\r\nServerpath=" + serverPath + "\r\nClientversion=" +
                                  version + "\r\nLanguage=" + language + "\r\n");
}

std::map<std::string, std::string> ProgramRun::Environment(
    const std::map<std::string, std::string>& env) const {
  std::map<std::string, std::string> full = env;
  if (!IsWindowsBuild()) {
    full["WINDIR"] = windows_.string();
    full["ZARN_STATE_DIR"] = state_.string();
    const char* path = std::getenv("PATH");
    full["PATH"] = stubDir_.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    if (full.find("DISPLAY") == full.end()) full["DISPLAY"] = "";
  }
  return full;
}

fs::path ProgramRun::OutputFile() const { return tools_.path() / "program-output.txt"; }

bool ProgramRun::Run(int timeoutMs, const std::map<std::string, std::string>& env) {
  return RunProgram(ProgramExe(), {}, Environment(env), timeoutMs, OutputFile()).finished;
}

std::string ProgramRun::Output() const { return ReadBytes(OutputFile()); }

std::vector<std::string> ProgramRun::SystemctlCalls() const {
  std::vector<std::string> calls;
  std::istringstream in(ReadBytes(stubDir_ / "systemctl.log"));
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

std::vector<std::string> ProgramRun::ListedVersionFiles() const {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = Api().FindFirstFileA((windows_.string() + "\\ZarnVersion*.ini").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(data.cFileName);
  } while (Api().FindNextFileA(find, &data));
  Api().FindClose(find);
  return names;
}

}  // namespace zarn::test

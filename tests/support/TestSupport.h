// Helpers shared by the test suites of both builds: a temporary folder per test, whole-file
// reads and writes, and running the built program as a user would.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zarn::test {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it when the scope ends.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const fs::path& path() const { return path_; }
  // The folder as the program names it (ANSI text, the platform's separator).
  std::string str() const { return path_.string(); }

 private:
  fs::path path_;
};

// The path text as the program takes it.
std::string ProgramPath(const fs::path& p);

void WriteBytes(const fs::path& file, const std::string& bytes);
std::string ReadBytes(const fs::path& file);

// Every file below a folder with its bytes (folders as "<dir>"), to show that a run changed
// nothing there.
std::map<std::string, std::string> Snapshot(const fs::path& dir);

// Sets (or with an empty value on Windows, clears) a variable of this process's environment.
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

// The built program: build/<preset>/bin/zarnupdate or ZarnUpdate.exe.
fs::path ProgramExe();

struct RunResult {
  int exitCode = -1;
  bool finished = false;  // false when it had to be killed after the time limit
  // The most memory the program held at once (its peak resident set, or peak working set on
  // Windows), in bytes; 0 when the system did not tell.
  std::uint64_t peakMemoryBytes = 0;
};

// Runs a program and waits for it, at most timeoutMs. env entries are added to (or replace
// those of) this process's environment for the child only. With outputFile, the child's
// standard output and error go there.
RunResult RunProgram(const fs::path& exe, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, int timeoutMs,
                     const fs::path& outputFile = {});

// Runs a program with env's entries added to this process's environment (on Windows as a debugger
// of it), and lists the libraries the system loads into it until it ends (file names in lower
// case). False when it could not be started or did not end within timeoutMs. On the host the loader
// reports them itself (LD_DEBUG=files), those opened with dlopen as well.
bool RunListingLoadedLibraries(const fs::path& exe, const std::map<std::string, std::string>& env,
                               int timeoutMs, std::vector<std::string>* libraries);

// True on the Windows build.
bool IsWindowsBuild();

// The arguments the process was started with, argv[0] first.
std::vector<std::string> ProcessArguments();

}  // namespace zarn::test

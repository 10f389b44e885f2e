#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <string>
#include <thread>

#include "support/TestSupport.h"
#include "support/posix/SpawnText.h"

extern char** environ;

namespace zarn::test {

bool IsWindowsBuild() { return false; }

std::vector<std::string> ProcessArguments() {
  std::vector<std::string> args;
  const std::string all = ReadBytes("/proc/self/cmdline");
  std::size_t start = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == '\0') {
      args.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  }
  return args;
}

// The loader's own account of every file it maps (LD_DEBUG=files), at the start and on each
// dlopen: "file=NAME [0];  needed by ..." or "...;  dynamically loaded by ...".
bool RunListingLoadedLibraries(const fs::path& exe, const std::map<std::string, std::string>& env,
                               int timeoutMs, std::vector<std::string>* libraries) {
  libraries->clear();
  ScopedTempDir folder;
  const fs::path trace = folder.path() / "loader.txt";
  std::map<std::string, std::string> traced = env;
  traced["LD_DEBUG"] = "files";
  const RunResult run = RunProgram(exe, {}, traced, timeoutMs, trace);
  if (!run.finished) return false;
  const std::string text = ReadBytes(trace);
  constexpr const char* kMark = "file=";
  for (std::size_t at = text.find(kMark); at != std::string::npos; at = text.find(kMark, at + 1)) {
    const std::size_t start = at + std::char_traits<char>::length(kMark);
    const std::size_t end = text.find(" [", start);
    const std::size_t line = text.find('\n', start);
    if (end == std::string::npos || (line != std::string::npos && end > line)) continue;
    std::string name = fs::path(text.substr(start, end - start)).filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    libraries->push_back(name);
  }
  return true;
}

std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::size_t eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [k, v] : env) merged[k] = v;
  std::vector<std::string> text;
  for (const auto& [k, v] : merged) text.push_back(k + "=" + v);
  return text;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

void SetEnv(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnv(const std::string& name) { ::unsetenv(name.c_str()); }

RunResult RunProgram(const fs::path& exe, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, int timeoutMs,
                     const fs::path& outputFile) {
  std::vector<std::string> envText = MergedEnvironment(env);
  std::vector<char*> envp = Pointers(envText);
  std::vector<std::string> argText{exe.string()};
  argText.insert(argText.end(), args.begin(), args.end());
  std::vector<char*> argv = Pointers(argText);

  RunResult result;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (!outputFile.empty()) {
    ::posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = 0;
  const int spawned =
      ::posix_spawn(&pid, argText[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  for (;;) {
    struct rusage usage = {};
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) {
      result.finished = true;
      result.peakMemoryBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // KiB here
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return result;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace zarn::test

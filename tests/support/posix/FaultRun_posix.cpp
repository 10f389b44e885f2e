#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <gtest/gtest.h>

#include "support/FaultRun.h"
#include "support/posix/SpawnText.h"
#include "toolkit_module.h"

extern char** environ;

namespace zarn::test {
namespace {

constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr const char* kUser = "nobody";
constexpr const char* kGroup = "nogroup";

}  // namespace

std::string UnprivilegedUnavailableReason() {
  if (::geteuid() != 0) return "the tests do not run as root, so they cannot change user";
  if (::access(kSetpriv, X_OK) != 0) return std::string(kSetpriv) + " is missing";
  if (::getpwnam(kUser) == nullptr || ::getgrnam(kGroup) == nullptr) {
    return "the user nobody or the group nogroup is missing";
  }
  return {};
}

void GiveToUnprivileged(const fs::path& path) {
  const passwd* user = ::getpwnam(kUser);
  const group* grp = ::getgrnam(kGroup);
  if (user == nullptr || grp == nullptr) return;
  auto give = [&](const fs::path& p) {
    if (::lchown(p.c_str(), user->pw_uid, grp->gr_gid) != 0) {
      ADD_FAILURE_AT(__FILE__, __LINE__);
    }
  };
  give(path);
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return;
  for (auto it = fs::recursive_directory_iterator(path, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    give(it->path());
  }
}

void SetMode(const fs::path& path, unsigned mode) {
  fs::permissions(path, static_cast<fs::perms>(mode), fs::perm_options::replace);
}

// The user runs a copy, in a folder of its own that the user may enter: the build folder may lie
// in a checkout that only its owner can enter (a home folder is made 0700), and the program
// there would then not even start. Our modules beside the program (the window toolkit, the hash
// and signature stand-ins) go along.
RunResult RunUnprivileged(const fs::path& exe, const std::map<std::string, std::string>& env,
                          int timeoutMs, const fs::path& outputFile) {
  ScopedTempDir copy;
  SetMode(copy.path(), 0755);
  const fs::path runnable = copy.path() / exe.filename();
  fs::copy_file(exe, runnable);
  SetMode(runnable, 0755);
  for (const char* name : {posix::kFltkModuleName, "zarncrypto.so"}) {
    const fs::path module = exe.parent_path() / name;
    if (!fs::exists(module)) continue;
    fs::copy_file(module, copy.path() / name);
    SetMode(copy.path() / name, 0755);
  }
  return RunProgram(kSetpriv,
                    {"--reuid=" + std::string(kUser), "--regid=" + std::string(kGroup),
                     "--clear-groups", runnable.string()},
                    env, timeoutMs, outputFile);
}

std::string KillUnavailableReason() { return {}; }

KillResult RunKilledAfter(const fs::path& exe, const std::map<std::string, std::string>& env,
                          std::chrono::microseconds delay, const fs::path& outputFile) {
  std::vector<std::string> envText = MergedEnvironment(env);
  std::vector<char*> envp = Pointers(envText);
  std::vector<std::string> argText{exe.string()};
  std::vector<char*> argv = Pointers(argText);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
  ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
  KillResult result;
  pid_t pid = 0;
  const int spawned =
      ::posix_spawn(&pid, argText[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;
  result.started = true;

  const auto micros = delay.count();
  timespec pause{static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000) * 1000};
  while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, &pause) == EINTR) {
  }
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) == pid) {
    result.endedBeforeKill = true;
    return result;
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  // It may have ended on its own between the look and the signal.
  result.endedBeforeKill = WIFEXITED(status);
  return result;
}

}  // namespace zarn::test

/*
 * Implements the benchmark helpers. The clocks come from steady_clock and the process CPU clock,
 * and Median sorts its own copy of the values. MakeTempDir creates a folder with mkdtemp, and the
 * file helpers use raw open, read and write. Run spawns a child with the current environment plus
 * overrides, then takes wall time, CPU time and peak memory from wait4. Report prints one aligned
 * figure line and flushes it at once.
 */
#include "BenchSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

extern char** environ;

namespace zarn::bench {

double NowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // An odd count takes the middle value; an even count averages the two middle ones, so {1,2,3,10}
  // gives (2+3)/2 = 2.5.
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string MakeTempDir(const std::string& tag) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/zarn-bench-" + tag + "-XXXXXX";
  // mkdtemp replaces the six X in place, so pattern then holds the created path; failure ends the
  // program with exit code 2.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  return pattern;
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;  // a leftover temporary folder is harmless
  std::filesystem::remove_all(path, ignored);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // A short write counts as failure, and the descriptor is still closed.
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && ok;
}

bool ReadWholeFile(const std::string& path, std::string& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  buffer.clear();
  char chunk[65536];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) buffer.append(chunk, static_cast<size_t>(n));
  // n == 0 means the loop stopped at end of file rather than on a read error.
  return ::close(fd) == 0 && n == 0;
}

RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  RunResult result;
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
  for (const std::string& add : env) {
    // The name keeps its '=', so adding "HOME=x" removes only HOME entries and not, say, HOMEDIR.
    const std::string name = add.substr(0, add.find('=') + 1);
    envStrings.erase(std::remove_if(envStrings.begin(), envStrings.end(),
                                    [&](const std::string& s) { return s.rfind(name, 0) == 0; }),
                     envStrings.end());
    envStrings.push_back(add);
  }
  std::vector<char*> args, envp;
  // These pointers point into argv and envStrings, which must stay unchanged until posix_spawnp
  // returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const double start = NowSeconds();
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn returns ok false with every figure zero.
  if (rc != 0) return result;
  int status = 0;
  rusage usage{};
  // wait4 is retried when a signal interrupts it, and it fills usage with the child's resource
  // counts.
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return result;
  }
  result.seconds = NowSeconds() - start;
  result.maxRssKiB = usage.ru_maxrss;
  result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

void Report(const std::string& name, double measured, double baseline, const std::string& unit,
            const std::string& goal) {
  std::printf("%-34s %12.4f %s  baseline %12.4f %s  ratio %6.3f  (goal: %s)\n", name.c_str(),
              measured, unit.c_str(), baseline, unit.c_str(),
              baseline > 0 ? measured / baseline : 0.0, goal.c_str());
  std::fflush(stdout);
}

}  // namespace zarn::bench

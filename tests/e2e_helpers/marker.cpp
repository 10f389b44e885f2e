// Leaves "<own path>.started" beside itself and ends.
#include <fstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
static std::string OwnPath() {
  char buffer[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return std::string(buffer, n);
}
#else
#include <climits>
#include <unistd.h>
static std::string OwnPath() {
  char buffer[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}
#endif

int main() {
  const std::string self = OwnPath();
  if (self.empty()) return 1;
  std::ofstream(self + ".started") << "started\n";
  return 0;
}

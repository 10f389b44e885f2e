#include "support/TestSupport.h"
#include "system/registration_child.h"

#include <cstdlib>
#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

namespace zarn::test {
namespace {

// A COM registration starts the running program again as its registration child. In a test
// program that is the test program itself: it acts as the child before any test runs, as the
// product does in main, instead of running every test again.
const bool kActedAsRegistrationChild = [] {
  const std::vector<std::string> args = ProcessArguments();
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  const int argc = static_cast<int>(argv.size());
  if (!IsRegistrationChild(argc, argv.data())) return false;
  std::exit(RunRegistrationChild(argc, argv.data()));
}();

}  // namespace

ScopedTempDir::ScopedTempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  for (;;) {
    std::ostringstream name;
    name << "zarn-test-" << rd() << "-" << counter++;
    fs::path candidate = fs::temp_directory_path() / name.str();
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      break;
    }
  }
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ec;
  // Make everything writable again so a test that locked a file down still cleans up.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

std::string ProgramPath(const fs::path& p) { return p.string(); }

void WriteBytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).generic_string();
    files[name] = e.is_regular_file() ? ReadBytes(e.path()) : "<dir>";
  }
  return files;
}

fs::path ProgramExe() {
  return fs::path(ZARN_TEST_BIN_DIR) / (IsWindowsBuild() ? "ZarnUpdate.exe" : "zarnupdate");
}

}  // namespace zarn::test

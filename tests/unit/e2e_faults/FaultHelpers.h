// Helpers of the fault tests: update folders, descriptors, the logs read back as records, and
// the program run as the unprivileged user.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32api.h"
#include "support/FaultRun.h"
#include "support/ProgramRun.h"

namespace zarn::test::faults {

inline std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A test program of the build at hand (.dll/.exe under Wine, .so/no extension on the host).
inline fs::path BinFile(const std::string& stem, const char* windowsExt, const char* hostExt) {
  return fs::path(ZARN_TEST_BIN_DIR) / (stem + (IsWindowsBuild() ? windowsExt : hostExt));
}

// The [Update] section of a descriptor with both logs on, then the given keys and lists.
inline std::string Descriptor(int version, const fs::path& app, const std::string& keys,
                              const std::string& lists) {
  return "[Update]\r\nUpdateVersion=" + std::to_string(version) +
         "\r\nAppPath=" + ProgramPath(app) + "\r\nWriteLogfile=true\r\nWriteErrorLogfile=true\r\n" +
         keys + lists;
}

// What the program makes of a target: ExpandPath lower-cases the whole path.
inline std::string Target(const fs::path& app, const std::string& rest) {
  return Lower(ProgramPath(app) + rest);
}

// One record of a log as "action|parameters|result|description"; the timestamp, versions and
// names are checked by the logging tests.
inline std::vector<std::string> LogRecords(const fs::path& file) {
  std::vector<std::string> records;
  const std::string text = ReadBytes(file);
  std::size_t from = 0;
  bool header = true;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
    std::string line = text.substr(from, at - from);
    from = at + 2;
    if (header) {
      header = false;
      continue;
    }
    std::vector<std::string> fields;
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') {
      line = line.substr(1, line.size() - 2);
      std::size_t f = 0;
      for (std::size_t sep = line.find("\";\""); sep != std::string::npos;
           sep = line.find("\";\"", f)) {
        fields.push_back(line.substr(f, sep - f));
        f = sep + 3;
      }
      fields.push_back(line.substr(f));
    }
    if (fields.size() != 9) {
      ADD_FAILURE() << "not a log record of nine fields: " << line;
      continue;
    }
    records.push_back(fields[5] + "|" + fields[6] + "|" + fields[7] + "|" + fields[8]);
  }
  EXPECT_EQ(from, text.size()) << "text after the last CR LF in " << file.string();
  return records;
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Runs the program as the unprivileged user; false when it had to be killed.
inline bool RunAsNobody(const ProgramRun& run, int timeoutMs = 60000) {
  // The user must reach the folders below the scratch folder, whatever the umask made of it.
  SetMode(run.scratch(), 0755);
  // The workstation's own state folder is the user's to write, as ProgramData is on Windows.
  if (!IsWindowsBuild()) GiveToUnprivileged(run.stateDir());
  return RunUnprivileged(ProgramExe(), run.Environment(), timeoutMs, run.OutputFile()).finished;
}

// Holds a file open the way another program would, for as long as the scope lasts.
class HeldFile {
 public:
  HeldFile(const fs::path& file, DWORD share)
      : handle_(Api().CreateFileA(ProgramPath(file).c_str(), GENERIC_READ, share, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() {
    if (held()) Api().CloseHandle(handle_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

 private:
  HANDLE handle_;
};

}  // namespace zarn::test::faults

// Ends a test that needs a refusal when this build cannot run the program unprivileged, and says
// why in the test's output.
#define ZARN_REQUIRE_UNPRIVILEGED_RUN()                                               \
  do {                                                                                \
    const std::string why = ::zarn::test::UnprivilegedUnavailableReason();            \
    if (!why.empty()) GTEST_SKIP() << "needs a run as an unprivileged user: " << why; \
  } while (false)

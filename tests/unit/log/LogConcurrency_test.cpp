// Many workstations append to one log at once: eight processes of the helper program write 500
// lines each into one existing LogFile.txt at the same moment. Every line must arrive whole,
// once, and apart from the others.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace zarn {
namespace {

using test::fs::path;

constexpr int kWriters = 8;
constexpr int kLinesEach = 500;

const std::string kHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"Description\"\r\n";

path HelperExe() {
  return path(ZARN_TEST_BIN_DIR) /
         (test::IsWindowsBuild() ? "zarn_testhelper.exe" : "zarn_testhelper");
}

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (std::size_t at = line.find("\";\""); at != std::string::npos;
       at = line.find("\";\"", from)) {
    fields.push_back(line.substr(from, at + 1 - from));
    from = at + 2;
  }
  fields.push_back(line.substr(from));
  return fields;
}

TEST(WriteLog, EightProcessesAppendingAtOnceLoseAndTearNoLine) {
  test::ScopedTempDir tmp;
  const std::string folder = test::ProgramPath(tmp.path());
  test::WriteBytes(tmp.path() / "LogFile.txt", kHeader);

  std::vector<test::RunResult> results(kWriters);
  std::vector<std::thread> runners;
  for (int w = 0; w < kWriters; ++w) {
    runners.emplace_back([&, w] {
      results[w] = test::RunProgram(
          HelperExe(), {"append-log", folder, std::to_string(w), std::to_string(kLinesEach)}, {},
          300000);
    });
  }
  // Every writer announces itself; then all are let go together.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int ready = 0;
  while (ready < kWriters && std::chrono::steady_clock::now() < deadline) {
    ready = 0;
    for (int w = 0; w < kWriters; ++w) {
      if (test::fs::exists(tmp.path() / ("ready-" + std::to_string(w)))) ++ready;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(ready, kWriters);
  test::WriteBytes(tmp.path() / "go", "go");
  for (std::thread& t : runners) t.join();
  for (int w = 0; w < kWriters; ++w) {
    SCOPED_TRACE(w);
    EXPECT_TRUE(results[w].finished);
    EXPECT_EQ(results[w].exitCode, 0);
  }

  const std::string text = test::ReadBytes(tmp.path() / "LogFile.txt");
  ASSERT_EQ(text.compare(0, kHeader.size(), kHeader), 0);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

  const std::string filler(150, 'x');
  std::map<std::string, int> seen;
  std::string firstLine;
  int bad = 0;
  std::size_t from = kHeader.size();
  while (from < text.size()) {
    std::size_t end = text.find("\r\n", from);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(from, end - from);
    from = end + 2;
    const std::vector<std::string> fields = SplitFields(line);
    // Every field but the writer's own (description, parameters) is the same on every line.
    if (firstLine.empty()) firstLine = line;
    const std::vector<std::string> first = SplitFields(firstLine);
    bool whole = fields.size() == 9 && line.front() == '"' && line.back() == '"' &&
                 line.find('\r') == std::string::npos && line.find('\n') == std::string::npos;
    for (std::size_t i = 0; whole && i < 9; ++i) {
      if (i != 6 && i != 8 && fields[i] != first[i]) whole = false;
    }
    if (whole) {
      const std::string description = fields[8];  // "w<writer>-<n>-xxx...x"
      const std::size_t dash = description.find('-', 2);
      const std::string writer = description.substr(2, dash == std::string::npos ? 0 : dash - 2);
      whole =
          description.size() > filler.size() + 1 &&
          description.compare(description.size() - filler.size() - 1, filler.size(), filler) == 0 &&
          fields[6] == "\"p" + writer + "\"";
      if (whole) ++seen[description];
    }
    if (!whole && ++bad <= 5) ADD_FAILURE() << "torn or mixed line: " << line;
  }
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kLinesEach));
  for (int w = 0; w < kWriters; ++w) {
    for (int n = 0; n < kLinesEach; ++n) {
      const std::string key = "\"w" + std::to_string(w) + "-" + std::to_string(n) + "-" + filler;
      const auto it = seen.find(key + "\"");
      if (it == seen.end() || it->second != 1) {
        ADD_FAILURE() << "line " << key << " arrived " << (it == seen.end() ? 0 : it->second)
                      << " times";
        return;
      }
    }
  }
}

}  // namespace
}  // namespace zarn

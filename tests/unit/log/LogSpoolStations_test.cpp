// Fifty workstations append to one log at once while ten of them also deliver what their
// spools kept from an earlier run: every line arrives whole and once, and each workstation's
// lines keep their order, the spooled ones before its new ones. Host only: fifty Wine processes
// would take minutes. The time of the whole is printed for the record.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include "log/log_spool.h"
#include "support/TestSupport.h"

namespace zarn {
namespace {

constexpr int kStations = 50;
constexpr int kDelivering = 10;
constexpr int kLinesEach = 500;
constexpr int kSpooledEach = 300;

const std::string kHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"Description\"\r\n";

test::fs::path HelperExe() {
  return test::fs::path(ZARN_TEST_BIN_DIR) /
         (test::IsWindowsBuild() ? "zarn_testhelper.exe" : "zarn_testhelper");
}

// The record the helper writes for line n of writer w (see tests/helpers/testhelper.cpp); the
// spooled ones are numbered below zero so that they sort first.
std::string Description(int w, int n) {
  return "w" + std::to_string(w) + "-" + std::to_string(n) + "-" + std::string(150, 'x');
}

TEST(WriteLog, FiftyStationsAppendingWhileTenDeliverTheirSpoolsLoseTearAndReorderNoLine) {
  if (test::IsWindowsBuild()) GTEST_SKIP() << "fifty Wine processes take minutes; host only";
  test::ScopedTempDir tmp;
  const std::string folder = test::ProgramPath(tmp.path());
  test::WriteBytes(tmp.path() / "LogFile.txt", kHeader);
  const std::string logPath = folder + "\\LogFile.txt";

  // Each station keeps its own state folder; ten of them hold lines from an earlier run.
  std::vector<test::ScopedTempDir> states(kStations);
  for (int w = 0; w < kDelivering; ++w) {
    test::SetEnv("ZARN_STATE_DIR", states[w].str());
    for (int n = -kSpooledEach; n < 0; ++n) {
      const std::string record =
          "\"24.12.2005 17:05:09\";\"42\";\"41\";\"C\";\"u\";\"Hammer\";\"p" + std::to_string(w) +
          "\";\"OK\";\"" + Description(w, n) + "\"\r\n";
      ASSERT_TRUE(SpoolLine(logPath, kHeader, record, [](std::uint64_t) { return ""; }));
    }
  }
  test::UnsetEnv("ZARN_STATE_DIR");

  const auto start = std::chrono::steady_clock::now();
  std::vector<test::RunResult> results(kStations);
  std::vector<std::thread> runners;
  for (int w = 0; w < kStations; ++w) {
    runners.emplace_back([&, w] {
      results[w] = test::RunProgram(
          HelperExe(), {"append-log", folder, std::to_string(w), std::to_string(kLinesEach)},
          {{"ZARN_STATE_DIR", states[w].str()}}, 60000);
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int ready = 0;
  while (ready < kStations && std::chrono::steady_clock::now() < deadline) {
    ready = 0;
    for (int w = 0; w < kStations; ++w) {
      if (test::fs::exists(tmp.path() / ("ready-" + std::to_string(w)))) ++ready;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(ready, kStations);
  const auto go = std::chrono::steady_clock::now();
  test::WriteBytes(tmp.path() / "go", "go");
  for (std::thread& t : runners) t.join();
  const auto end = std::chrono::steady_clock::now();
  for (int w = 0; w < kStations; ++w) {
    SCOPED_TRACE(w);
    EXPECT_TRUE(results[w].finished);
    EXPECT_EQ(results[w].exitCode, 0);
  }

  const std::string text = test::ReadBytes(tmp.path() / "LogFile.txt");
  ASSERT_EQ(text.rfind(kHeader, 0), 0u);
  std::vector<std::vector<int>> order(kStations);
  int bad = 0;
  std::size_t from = kHeader.size();
  for (std::size_t at = text.find("\r\n", from); from < text.size(); at = text.find("\r\n", from)) {
    if (at == std::string::npos) at = text.size();
    const std::string line = text.substr(from, at - from);
    from = at + 2;
    // Nine fields ("...";"p<w>";"OK";"w<w>-<n>-xxx"), none with a separator of its own.
    int w = -1;
    int n = 0;
    const std::size_t d = line.rfind(";\"w");
    std::size_t separators = 0;
    for (std::size_t at = line.find("\";\""); at != std::string::npos;
         at = line.find("\";\"", at + 1)) {
      ++separators;
    }
    bool whole = separators == 8 && line.size() > 2 && line.front() == '"' && line.back() == '"' &&
                 d != std::string::npos &&
                 std::sscanf(line.c_str() + d, ";\"w%d-%d-", &w, &n) == 2 && w >= 0 &&
                 w < kStations;
    whole = whole && line.substr(d + 2, line.size() - d - 3) == Description(w, n) &&
            line.find(";\"p" + std::to_string(w) + "\";\"OK\";") != std::string::npos;
    if (whole) {
      order[w].push_back(n);
    } else if (++bad <= 5) {
      ADD_FAILURE() << "torn or mixed line: " << line;
    }
  }
  EXPECT_EQ(bad, 0);
  for (int w = 0; w < kStations; ++w) {
    SCOPED_TRACE("station " + std::to_string(w));
    std::vector<int> expected;
    for (int n = w < kDelivering ? -kSpooledEach : 0; n < kLinesEach; ++n) expected.push_back(n);
    EXPECT_EQ(order[w], expected);
    // Delivered spools are gone.
    std::error_code ec;
    for (const auto& entry :
         test::fs::directory_iterator(states[w].path() / "ZarnUpdate" / "LogSpool", ec)) {
      EXPECT_NE(entry.path().extension(), ".spool") << entry.path();
    }
  }
  std::printf(
      "%d stations, %d delivering %d spooled lines each, %d new lines each: %.2f s from go "
      "(%.2f s with start-up)\n",
      kStations, kDelivering, kSpooledEach, kLinesEach,
      std::chrono::duration<double>(end - go).count(),
      std::chrono::duration<double>(end - start).count());
}

}  // namespace
}  // namespace zarn

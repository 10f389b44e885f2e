// A run killed at any moment while it delivers spooled log lines: the next run finishes the
// delivery, and the log then holds every spooled line whole, none more than twice. A kill in the
// middle of a write (the kernel may stop it at a page boundary) may leave one cut line, which
// stays alone on its line: never a whole line glued to it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "FaultHelpers.h"
#include "log/log_spool.h"

namespace zarn::test::faults {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSpooled = 3000;

const std::string kHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"Description\"\r\n";

std::string Spooled(int n) {
  return "\"24.12.2005 "
         "17:05:09\";\"2\";\"1\";\"PC1\";\"anna\";\"FileCopy\";\"c:\\x\";\"OK\";\"line " +
         std::to_string(n) + " " + std::string(100, 'x') + "\"\r\n";
}

TEST(Faults, KillWhileDeliveringSpooledLinesLosesNoneAndRepeatsNoneTwice) {
  const std::string why = KillUnavailableReason();
  if (!why.empty()) GTEST_SKIP() << "shown on the host build only: " << why;

  // A client that is up to date (no Update.ini offers more): a run with nothing to install,
  // which still delivers to its logs.
  ProgramRun run;
  const fs::path server = run.scratch() / "server";
  WriteBytes(server / "LogFile.txt", kHeader);
  const std::string logPath = ProgramPath(server) + "\\LogFile.txt";
  run.WriteVersionFile("ZarnVersionKill.ini", ProgramPath(server), "1", "DE");

  // The spool an earlier run left, made by the spool's own code for this workstation.
  SetEnv("ZARN_STATE_DIR", run.stateDir().string());
  for (int n = 0; n < kSpooled; ++n) {
    ASSERT_TRUE(SpoolLine(logPath, kHeader, Spooled(n), [](std::uint64_t) { return ""; }));
  }
  UnsetEnv("ZARN_STATE_DIR");
  std::map<std::string, std::string> spool = Snapshot(run.SpoolFolder());
  spool.erase("spool.lock");
  ASSERT_EQ(spool.size(), 1u);
  const fs::path spoolFile = run.SpoolFolder() / spool.begin()->first;
  const std::string spoolBytes = spool.begin()->second;
  const auto env = run.Environment();
  const fs::path output = run.scratch() / "killed-output.txt";

  // A whole delivery, to know how long one takes.
  const auto start = Clock::now();
  ASSERT_TRUE(run.Run());
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  std::string expected = kHeader;
  for (int n = 0; n < kSpooled; ++n) expected += Spooled(n);
  ASSERT_EQ(ReadBytes(server / "LogFile.txt"), expected);
  ASSERT_FALSE(fs::exists(spoolFile));

  // Kills spread over the run and a little past it, within a time budget.
  int repeatedRuns = 0;
  int cutKills = 0;
  const int kills = 40;
  const auto budgetEnd = Clock::now() + std::chrono::seconds(8);
  for (int k = 0; k < kills && (k < 12 || Clock::now() < budgetEnd); ++k) {
    WriteBytes(server / "LogFile.txt", kHeader);
    WriteBytes(spoolFile, spoolBytes);
    const auto delay = std::chrono::microseconds(whole.count() * k / (kills * 2 / 3));
    SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us");
    ASSERT_TRUE(RunKilledAfter(ProgramExe(), env, delay, output).started);
    ASSERT_TRUE(run.Run());

    const std::string text = ReadBytes(server / "LogFile.txt");
    ASSERT_EQ(text.rfind(kHeader, 0), 0u);
    std::map<std::string, int> seen;
    int cut = 0;
    std::size_t from = kHeader.size();
    for (std::size_t at = text.find("\r\n", from); at != std::string::npos;
         at = text.find("\r\n", from)) {
      ++seen[text.substr(from, at + 2 - from)];
      from = at + 2;
    }
    EXPECT_EQ(from, text.size()) << "a cut line at the end";
    bool repeated = false;
    for (int n = 0; n < kSpooled; ++n) {
      const auto it = seen.find(Spooled(n));
      const int times = it == seen.end() ? 0 : it->second;
      if (times < 1 || times > 2) {
        ADD_FAILURE() << "line " << n << " is in the log " << times << " times";
        break;
      }
      repeated = repeated || times == 2;
      seen.erase(it);
    }
    // What is left is cut: the start of a spooled line, alone on its line. Anything else is a
    // line glued to a cut one, or mixed.
    for (const auto& [line, times] : seen) {
      const std::string text = line.substr(0, line.size() - 2);
      bool isStart = false;
      for (int n = 0; n < kSpooled && !isStart; ++n) {
        const std::string whole = Spooled(n);
        isStart = text.size() < whole.size() - 2 && whole.compare(0, text.size(), text) == 0;
      }
      EXPECT_TRUE(isStart) << "a line that was never spooled (glued or mixed): " << line;
      cut += times;
    }
    EXPECT_LE(cut, 1) << "more than one cut line after one kill";
    cutKills += cut > 0;
    EXPECT_FALSE(fs::exists(spoolFile));
    repeatedRuns += repeated;
  }
  std::printf(
      "delivery of %d lines takes %lld us; kills after which lines came twice: %d, that left a "
      "cut line: %d\n",
      kSpooled, static_cast<long long>(whole.count()), repeatedRuns, cutKills);
}

}  // namespace
}  // namespace zarn::test::faults

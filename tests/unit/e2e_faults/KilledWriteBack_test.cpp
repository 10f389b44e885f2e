// The program killed at any moment of a run, the version write-back included: the version file
// is afterwards the old one or the new one, never cut short, empty or mixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "FaultHelpers.h"

namespace zarn::test::faults {
namespace {

using Clock = std::chrono::steady_clock;

TEST(Faults, KillAtAnyMomentLeavesTheOldOrTheNewVersionFile) {
  const std::string why = KillUnavailableReason();
  if (!why.empty()) GTEST_SKIP() << "shown on the host build only: " << why;

  ProgramRun run;
  const fs::path server = run.scratch() / "server";
  // One empty folder entry: pending work that touches nothing but the version file.
  WriteBytes(server / "Update.ini", "[Update]\r\nUpdateVersion=2\r\nNewFolders=1\r\n");
  // A big version file makes the write take long enough to be hit in the middle: a few
  // megabytes of further sections around the [Update] section.
  std::string padding;
  for (int i = 0; i < 8000; ++i) {
    padding += "Key" + std::to_string(i) + "=" + std::string(60, 'v') + "\r\n";
  }
  const std::string oldText = "[Before]\r\n" + padding +
                              "[Update]\r\nServerpath=" + ProgramPath(server) +
                              "\r\nClientversion=1\r\nLanguage=DE\r\n" + "[After]\r\n" + padding;
  std::string newText = oldText;
  newText.replace(newText.find("Clientversion=1"), 15, "Clientversion=2");
  const fs::path versionFile = run.windowsDir() / "ZarnVersionBig.ini";
  const auto env = run.Environment();
  const fs::path output = run.scratch() / "killed-output.txt";

  // A whole run, to know how long one takes and that it writes the new version.
  WriteBytes(versionFile, oldText);
  const auto start = Clock::now();
  ASSERT_TRUE(run.Run());
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  ASSERT_EQ(ReadBytes(versionFile), newText);

  // The kills close in on the moment the old file turns into the new one, which is the
  // write-back: each one falls at a random moment between the latest kill that still found the
  // old file and the earliest that found the new one. A time budget keeps it to a few seconds.
  std::mt19937 random(20051224);
  std::uniform_real_distribution<double> between(0.0, 1.0);
  double lo = 0.0;
  double hi = 2.0 * static_cast<double>(whole.count());
  int sawOld = 0;
  int sawNew = 0;
  const auto budgetEnd = Clock::now() + std::chrono::seconds(4);
  for (int k = 0; k < 80 && (k < 12 || Clock::now() < budgetEnd); ++k) {
    WriteBytes(versionFile, oldText);
    const double at = lo + between(random) * (hi - lo);
    const auto delay = std::chrono::microseconds(static_cast<long long>(at));
    SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us");
    const KillResult killed = RunKilledAfter(ProgramExe(), env, delay, output);
    ASSERT_TRUE(killed.started);
    const std::string text = ReadBytes(versionFile);
    if (text == oldText) {
      ++sawOld;
      lo = at;
    } else if (text == newText) {
      ++sawNew;
      hi = at;
    } else {
      ADD_FAILURE() << "version file of " << text.size() << " bytes is neither the old ("
                    << oldText.size() << ") nor the new one";
    }
    // Timing differs from run to run: when the window has closed, open it again around here.
    if (hi - lo < 200.0) {
      lo = std::max(0.0, at - 0.1 * static_cast<double>(whole.count()));
      hi = at + 0.1 * static_cast<double>(whole.count());
    }
  }
  // A kill that came after the temporary file was made and before the rename leaves that
  // file behind: proof that the write itself was hit. Counted for the record, since when the
  // kills land is up to the machine.
  int leftovers = 0;
  for (const auto& entry : fs::directory_iterator(run.windowsDir())) {
    leftovers += entry.path().filename() != "ZarnVersionBig.ini";
  }
  RecordProperty("kills_old", sawOld);
  RecordProperty("kills_new", sawNew);
  RecordProperty("kills_inside_the_write", leftovers);
  std::printf("kills: %d found the old file, %d the new one, %d left a half-written copy\n", sawOld,
              sawNew, leftovers);
  // Early kills find the old file, late ones the new.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
  // Whatever a killed write left behind, it is not taken for a client at the next start.
  EXPECT_EQ(run.ListedVersionFiles(), std::vector<std::string>{"ZarnVersionBig.ini"});
}

}  // namespace
}  // namespace zarn::test::faults

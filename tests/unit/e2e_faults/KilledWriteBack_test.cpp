// The program killed at any moment of a run, the version write-back included: the version file
// is afterwards the old one or the new one, never cut short, empty or mixed.
#include <gtest/gtest.h>

#include <chrono>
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
  for (int i = 0; i < 40000; ++i) {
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

  // Kills spread over the whole run and a little beyond, each at a slightly random moment; the
  // number of runs keeps the test to a few seconds.
  const int kills = static_cast<int>(
      std::min<long long>(60, std::max<long long>(10, 4000000 / (whole.count() + 1))));
  std::mt19937 random(20051224);
  std::uniform_real_distribution<double> jitter(0.0, 1.0);
  int sawOld = 0;
  int sawNew = 0;
  for (int k = 0; k < kills; ++k) {
    WriteBytes(versionFile, oldText);
    const double at = (k + jitter(random)) / kills * 1.2;
    const auto delay = std::chrono::microseconds(static_cast<long long>(at * whole.count()));
    SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us");
    const KillResult killed = RunKilledAfter(ProgramExe(), env, delay, output);
    ASSERT_TRUE(killed.started);
    const std::string text = ReadBytes(versionFile);
    if (text == oldText) {
      ++sawOld;
    } else if (text == newText) {
      ++sawNew;
    } else {
      ADD_FAILURE() << "version file of " << text.size() << " bytes is neither the old ("
                    << oldText.size() << ") nor the new one";
    }
  }
  // Early kills find the old file, late ones the new.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
  // Whatever a killed write left behind, it is not taken for a client at the next start.
  EXPECT_EQ(run.ListedVersionFiles(), std::vector<std::string>{"ZarnVersionBig.ini"});
}

}  // namespace
}  // namespace zarn::test::faults

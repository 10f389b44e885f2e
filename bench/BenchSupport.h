// Helpers of the benchmark programs: a monotonic clock, medians, a private temporary folder,
// whole-file helpers, and starting a program with an argument vector (never a shell) while
// measuring its wall time and peak memory. Every figure is a median of alternated rounds, so a
// slow moment of the machine hurts the measured code and its baseline alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarn::bench {

double NowSeconds();
// CPU time of this process (user and system): less disturbed than wall time when other work
// shares the machine, so each figure is given both ways.
double CpuSeconds();
double Median(std::vector<double> values);

// A folder of its own under $TMPDIR (or /tmp); RemoveTree takes it away again.
std::string MakeTempDir(const std::string& tag);
void RemoveTree(const std::string& path);

bool WriteFile(const std::string& path, const std::string& bytes);
// Opens, reads the whole file into buffer and closes it: the floor of one profile read.
bool ReadWholeFile(const std::string& path, std::string& buffer);

struct RunResult {
  bool ok = false;        // started and ended with exit code 0
  double seconds = 0;     // wall time from start to end
  double cpuSeconds = 0;  // user and system time of the child
  long maxRssKiB = 0;     // peak resident set of the child
};

// Starts argv[0] (searched on PATH) with the given extra environment entries ("NAME=value"),
// standard output and error sent to /dev/null, and waits for it.
RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// One figure line: "name: measured X, baseline Y, ratio R (goal ...)".
void Report(const std::string& name, double measured, double baseline, const std::string& unit,
            const std::string& goal);

}  // namespace zarn::bench

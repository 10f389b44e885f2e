// Times two commands against each other: median wall time over alternated rounds, and the peak
// memory of each. Used for the Windows executable under Wine against a do-nothing executable
// built the same way. Usage: compare_commands NAME ROUNDS COMMAND... -- BASELINE...
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: compare_commands NAME ROUNDS COMMAND... -- BASELINE...\n");
    return 2;
  }
  const std::string name = argv[1];
  const int rounds = std::atoi(argv[2]);
  std::vector<std::string> command, baseline;
  bool second = false;
  for (int i = 3; i < argc; ++i) {
    if (std::string(argv[i]) == "--" && !second) {
      second = true;
    } else {
      (second ? baseline : command).push_back(argv[i]);
    }
  }
  if (command.empty() || baseline.empty()) return 2;
  std::vector<double> measured, base;
  long rss = 0, baseRss = 0;
  // One untimed run of each first: Wine loads its own libraries into the cache.
  zarn::bench::Run(command);
  zarn::bench::Run(baseline);
  for (int r = 0; r < rounds; ++r) {
    for (int half = 0; half < 2; ++half) {
      const bool subject = (half == 0) == (r % 2 == 0);
      const zarn::bench::RunResult run = zarn::bench::Run(subject ? command : baseline);
      if (!run.ok) {
        std::fprintf(stderr, "compare_commands: %s failed\n",
                     (subject ? command : baseline)[0].c_str());
        return 1;
      }
      (subject ? measured : base).push_back(run.seconds * 1e3);
      long& peak = subject ? rss : baseRss;
      if (run.maxRssKiB > peak) peak = run.maxRssKiB;
    }
  }
  zarn::bench::Report(name, zarn::bench::Median(measured), zarn::bench::Median(base), "ms",
                      "for comparison");
  std::printf("%-34s %12ld KiB  baseline %12ld KiB (largest process of the run)\n",
              (name + " peak memory").c_str(), rss, baseRss);
  return 0;
}

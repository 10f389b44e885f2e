// The report tool over a 100 MB activity log (about 400 000 records): wall time and peak
// memory of `zarnreport FOLDER`, against `wc -l` reading the same file once, median of
// alternated rounds with a warm page cache. A quarter-size log beside it shows whether memory
// follows the log's size or the number of computers (2 000 in both).
// Usage: report_bench ZARNREPORT [rounds] [MiB]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace {

constexpr int kComputers = 2000;

// Runs of five actions by each computer in turn, over versions 38 to 42 and a month of dates
// in the German and the US form; one action in 40 fails, one record in 1 000 holds the
// separator in its target, and a second header stands in the middle.
// Written out in pieces: a child's peak memory counts this process's peak until it starts its
// program (posix_spawn shares the memory up to then), so the log is never held whole here.
bool WriteLog(const std::string& path, std::size_t bytes, std::size_t& lines) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::size_t written = 0;
  lines = 0;
  std::string log;
  const std::string header =
      "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
      "\"Parameters\";\"Result\";\"Description\"\r\n";
  log += header;
  ++lines;
  static const char* kActions[5] = {"New Folder", "FileCopy", "FileCopy", "Register COM-Server",
                                    "File Copy"};
  static const char* kFiles[5] = {"daten", "werkzeug.exe", "vorlagen\\angebot.dot",
                                  "werkzeugctl.ocx", "firmenschrift.ttf"};
  char line[640];
  for (long run = 0; written + log.size() < bytes; ++run) {
    const int computer = static_cast<int>(run % kComputers);
    const int round = static_cast<int>(run / kComputers);
    const int version = 38 + round % 5;
    const int day = 1 + round % 28;
    const int minute = static_cast<int>(run % 600);
    const bool german = computer % 3 != 0;
    char when[40];
    if (german) {
      std::snprintf(when, sizeof when, "%02d.11.2005 %02d:%02d:%02d", day, 7 + minute / 60,
                    minute % 60, computer % 60);
    } else {
      const int hour = 7 + minute / 60;
      std::snprintf(when, sizeof when, "11/%d/2005 %d:%02d:%02d %s", day,
                    hour > 12 ? hour - 12 : hour, minute % 60, computer % 60,
                    hour < 12 ? "AM" : "PM");
    }
    for (int a = 0; a < 5; ++a) {
      const bool failed = (run * 5 + a) % 40 == 7;
      const bool split = (run * 5 + a) % 1000 == 3;
      std::snprintf(line, sizeof line,
                    "\"%s\";\"%d\";\"%d\";\"PC-ABTEILUNG-%04d\";\"benutzer%04d\";\"%s\";"
                    "\"c:\\programme\\zarn werkzeuge\\werkzeug\\abteilung vertrieb\\%s%s\";"
                    "\"%s\";\"%s: %s werkzeug %s%s\"\r\n",
                    when, version, version - 1, computer, computer, kActions[a], kFiles[a],
                    split ? "\";\"kopie" : "", failed ? "Failed" : "OK",
                    failed ? "Error" : "Success", kActions[a], kFiles[a],
                    split ? "\";\"kopie" : "");
      log += line;
      ++lines;
    }
    if (run == 5000) {
      log += header;
      ++lines;
    }
    if (log.size() > (1 << 20)) {
      written += std::fwrite(log.data(), 1, log.size(), file);
      log.clear();
    }
  }
  written += std::fwrite(log.data(), 1, log.size(), file);
  return std::fclose(file) == 0 && written >= bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: report_bench ZARNREPORT [rounds] [MiB]\n");
    return 2;
  }
  const std::string report = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
  const std::size_t mib = argc > 3 ? static_cast<std::size_t>(std::atol(argv[3])) : 100;
  using namespace zarn::bench;

  const std::string dir = MakeTempDir("report");
  const std::string big = dir + "/big";
  const std::string small = dir + "/small";
  std::error_code ec;
  std::filesystem::create_directories(big, ec);
  std::filesystem::create_directories(small, ec);
  std::size_t lines = 0, smallLines = 0;
  if (!WriteLog(big + "/LogFile.txt", mib << 20, lines) ||
      !WriteLog(small + "/LogFile.txt", (mib << 20) / 4, smallLines)) {
    std::fprintf(stderr, "report_bench: cannot write the logs under %s\n", dir.c_str());
    return 1;
  }
  std::printf("log: %zu MiB, %zu lines, %d computers (and one of a quarter the size)\n", mib, lines,
              kComputers);

  const std::vector<std::string> subject = {report, big};
  const std::vector<std::string> baseline = {"wc", "-l", big + "/LogFile.txt"};
  Run(subject);  // the file into the page cache, as for every round after
  Run(baseline);
  std::vector<double> measured, base, cpu;
  long rss = 0;
  bool ok = true;
  for (int r = 0; r < rounds && ok; ++r) {
    for (int half = 0; half < 2; ++half) {
      const bool first = (half == 0) == (r % 2 == 0);
      const RunResult run = Run(first ? subject : baseline);
      if (!run.ok) {
        std::fprintf(stderr, "report_bench: %s failed\n", (first ? subject : baseline)[0].c_str());
        ok = false;
        break;
      }
      if (first) {
        measured.push_back(run.seconds);
        cpu.push_back(run.cpuSeconds);
        if (run.maxRssKiB > rss) rss = run.maxRssKiB;
      } else {
        base.push_back(run.seconds);
      }
    }
  }
  if (ok) {
    Report("report over the log, wall", Median(measured), Median(base), "s",
           "under 2 s; ratio to wc -l for the record");
    Report("report over the log, CPU", Median(cpu), Median(base), "s", "for comparison");
    const RunResult quarter = Run({report, small});
    std::printf("%-34s %12ld KiB  with a quarter of the log %ld KiB (goal: about equal)\n",
                "report peak memory (max RSS)", rss, quarter.maxRssKiB);
  }
  RemoveTree(dir);
  return ok ? 0 : 1;
}

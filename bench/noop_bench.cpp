// The run with nothing to do, as at every logon: 1000 version files in the Windows directory,
// all up to date, each with its own update folder and descriptor. The whole program is started
// (median wall time of several runs, and its peak memory) against the floor of 2 000
// open-read-close cycles, one per file (1000 version files + 1000 descriptors), measured in this
// process on the same files. For scale it also times the program with an empty Windows
// directory (start-up and exit alone), and gives the floor the run had before each file was read
// once: one cycle per value (1000 x 3 keys + 1000 x 13 keys).
// Usage: noop_bench PROGRAM [rounds] [clients]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace {

// The run reads each file once; before, it read it once per value.
constexpr int kVersionKeys = 3;
constexpr int kDescriptorKeys = 13;
constexpr long kMemoryGoalKiB = 10 * 1024;

std::string Numbered(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "%04d", i);
  return name;
}

std::string Descriptor(int i) {
  return "[Update]\r\nUpdateVersion=42\r\nAppPath=C:\\Programme\\Client" + Numbered(i) +
         "\r\nNewFolders=1\r\nCopyFiles=2\r\nCOMRegister=0\r\nFonts=0\r\nExecuteFiles=1\r\n"
         "ShowProgressBar=true\r\nBreakTime=200\r\nWriteLogfile=true\r\nWriteErrorLogfile=true\r\n"
         "EndUpdateMessage=Client " +
         Numbered(i) +
         " ist aktuell.\r\nShutDown=none\r\n\r\n[NewFolder]\r\n1=%apppath%\\Daten\r\n"
         "[CopyFiles]\r\n1=%apppath%\\Client.exe\r\n2=%apppath%\\Daten\\Vorlage.dot\r\n"
         "[StartExe]\r\n1=%apppath%\\Liesmich.txt\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: noop_bench PROGRAM [rounds] [clients]\n");
    return 2;
  }
  const std::string program = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
  const int clients = argc > 3 ? std::atoi(argv[3]) : 1000;

  const std::string dir = zarn::bench::MakeTempDir("noop");
  const std::string windir = dir + "/windows";
  const std::string empty = dir + "/empty-windows";
  std::filesystem::create_directories(windir);
  std::filesystem::create_directories(empty);
  std::vector<std::string> versionFiles, descriptors, versionTexts;
  bool ok =
      zarn::bench::WriteFile(windir + "/ZarnLanguage_DE.ini",
                             "[Values]\r\nProgressCaption=Automatisches Programm - Update\r\n");
  for (int i = 0; i < clients && ok; ++i) {
    const std::string folder = dir + "/server/client" + Numbered(i);
    std::filesystem::create_directories(folder);
    // The update folder as a Windows path would name it: backslashes throughout.
    std::string serverPath = folder;
    for (char& c : serverPath) {
      if (c == '/') c = '\\';
    }
    versionFiles.push_back(windir + "/ZarnVersion" + Numbered(i) + ".ini");
    versionTexts.push_back("[Update]\r\nServerpath=" + serverPath +
                           "\r\nClientversion=42\r\nLanguage=DE\r\n");
    descriptors.push_back(folder + "/Update.ini");
    ok = zarn::bench::WriteFile(versionFiles.back(), versionTexts.back()) &&
         zarn::bench::WriteFile(descriptors.back(), Descriptor(i));
  }
  if (!ok) {
    std::fprintf(stderr, "noop_bench: cannot write the test tree in %s\n", dir.c_str());
    return 2;
  }

  std::vector<double> runs, floors, emptyRuns, runsCpu, floorsCpu, perValueFloors;
  long maxRss = 0;
  std::string buffer;
  std::size_t bytes = 0;
  for (int r = 0; r < rounds; ++r) {
    for (int half = 0; half < 2; ++half) {
      if ((half == 0) == (r % 2 == 0)) {
        const zarn::bench::RunResult run = zarn::bench::Run({program}, {"WINDIR=" + windir});
        if (!run.ok) {
          std::fprintf(stderr, "noop_bench: %s failed\n", program.c_str());
          return 1;
        }
        runs.push_back(run.seconds * 1e3);
        runsCpu.push_back(run.cpuSeconds * 1e3);
        if (run.maxRssKiB > maxRss) maxRss = run.maxRssKiB;
      } else {
        const double start = zarn::bench::NowSeconds();
        const double startCpu = zarn::bench::CpuSeconds();
        for (int i = 0; i < clients; ++i) {
          zarn::bench::ReadWholeFile(versionFiles[i], buffer);
          bytes += buffer.size();
          zarn::bench::ReadWholeFile(descriptors[i], buffer);
          bytes += buffer.size();
        }
        floors.push_back((zarn::bench::NowSeconds() - start) * 1e3);
        floorsCpu.push_back((zarn::bench::CpuSeconds() - startCpu) * 1e3);
      }
    }
    const double start = zarn::bench::NowSeconds();
    for (int i = 0; i < clients; ++i) {
      for (int k = 0; k < kVersionKeys; ++k) zarn::bench::ReadWholeFile(versionFiles[i], buffer);
      for (int k = 0; k < kDescriptorKeys; ++k) zarn::bench::ReadWholeFile(descriptors[i], buffer);
    }
    perValueFloors.push_back((zarn::bench::NowSeconds() - start) * 1e3);
    const zarn::bench::RunResult idle = zarn::bench::Run({program}, {"WINDIR=" + empty});
    emptyRuns.push_back(idle.seconds * 1e3);
  }

  // Nothing to do means nothing done: every version file as it was, no log in any folder.
  for (int i = 0; i < clients; ++i) {
    std::string now;
    if (!zarn::bench::ReadWholeFile(versionFiles[i], now) || now != versionTexts[i] ||
        std::filesystem::exists(dir + "/server/client" + Numbered(i) + "/LogFile.txt")) {
      std::fprintf(stderr, "noop_bench: the run changed client %d\n", i);
      return 1;
    }
  }
  zarn::bench::RemoveTree(dir);

  std::printf("no-op run: %d clients, %d reads, %d rounds, %zu bytes read by the floor\n", clients,
              clients * 2, rounds, bytes);
  zarn::bench::Report("no-op run wall time", zarn::bench::Median(runs), zarn::bench::Median(floors),
                      "ms", "ratio <= 1.3");
  zarn::bench::Report("no-op run CPU time", zarn::bench::Median(runsCpu),
                      zarn::bench::Median(floorsCpu), "ms", "ratio <= 1.3");
  std::printf("%-34s %12.4f ms  (%d cycles, one per value)\n", "floor of one read per value",
              zarn::bench::Median(perValueFloors), clients * (kVersionKeys + kDescriptorKeys));
  std::printf("%-34s %12.4f ms  (start-up and exit with no version file)\n",
              "empty Windows directory run", zarn::bench::Median(emptyRuns));
  std::printf("%-34s %12ld KiB (goal: under %ld KiB)\n", "no-op run peak memory (max RSS)", maxRss,
              kMemoryGoalKiB);
  return 0;
}

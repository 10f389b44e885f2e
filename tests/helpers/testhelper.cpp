// A helper program of the tests.
//
//   zarn_testhelper append-log <folder> <writer> <count>
//     Announces itself with the file <folder>/ready-<writer>, waits for <folder>/go so that all
//     writers start together, then appends <count> lines to <folder>\LogFile.txt through
//     WriteLog. Each line's description is "w<writer>-<n>-" and a fixed run of "x".
//
//   zarn_testhelper hold <file> <ready> <release>
//     Opens <file> for reading and writing without sharing, as a running program holds its own
//     files, writes the file <ready>, and keeps the file open until the file <release> appears
//     (two minutes at most).
//
//   zarn_testhelper [anything else]
//     Appends its arguments, joined by "|", as one line to the file named by the environment
//     variable ZARN_HELPER_MARKER: the proof that a shell open started it, and with what.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "log/activity_log.h"
#include "platform/win32api.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStartWaitMs = 60000;

int AppendLog(const std::string& folder, const std::string& writer, int count) {
  { std::ofstream(fs::path(folder) / ("ready-" + writer)) << writer; }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
  while (!fs::exists(fs::path(folder) / "go")) {
    if (std::chrono::steady_clock::now() > deadline) return 3;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  SYSTEMTIME when = {};
  when.wYear = 2005;
  when.wMonth = 12;
  when.wDay = 24;
  when.wHour = 17;
  when.wMinute = 5;
  when.wSecond = 9;
  const std::string filler(150, 'x');
  // One helper is one run: what earlier runs kept back goes first.
  zarn::LogRun run;
  zarn::DeliverSpooledLogLines(run, {folder});
  for (int n = 0; n < count; ++n) {
    const std::string description = "w" + writer + "-" + std::to_string(n) + "-" + filler;
    zarn::WriteLog(run, description, "Hammer", "OK", when, folder, "p" + writer, 42, 41);
  }
  return 0;
}

int Hold(const std::string& file, const std::string& ready, const std::string& release) {
  HANDLE held = zarn::Api().CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE || held == nullptr) return 5;
  { std::ofstream(ready) << "held"; }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!fs::exists(release) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  zarn::Api().CloseHandle(held);
  return 0;
}

int Record(int argc, char** argv) {
  const char* marker = std::getenv("ZARN_HELPER_MARKER");
  if (marker == nullptr || *marker == '\0') return 2;
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += '|';
    line += argv[i];
  }
  std::ofstream out(marker, std::ios::binary | std::ios::app);
  out << line << '\n';
  return out ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "append-log") {
    return AppendLog(argv[2], argv[3], std::atoi(argv[4]));
  }
  if (argc == 5 && std::string(argv[1]) == "hold") return Hold(argv[2], argv[3], argv[4]);
  return Record(argc, argv);
}

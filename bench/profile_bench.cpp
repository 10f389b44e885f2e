// Profile reads: ReadIniString on a typical 2 KB Update.ini, all 13 [Update] keys and every entry
// of the five list sections, against the floor that reading without a cache allows: opening,
// reading and closing the same file as many times (the whole file into a buffer, nothing parsed).
// Usage: profile_bench [rounds]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "settings/profile.h"

namespace {

// The descriptor of a typical update: comments, all 13 keys, five lists; about 2 KB.
const char kUpdateIni[] =
    "; Update descriptor of the order-entry client. Maintained by the IT department.\r\n"
    "; The files named in the lists lie beside this file in the update folder.\r\n"
    "[Update]\r\n"
    "UpdateVersion=42\r\n"
    "AppPath=C:\\Programme\\Auftragserfassung\r\n"
    "NewFolders=3\r\n"
    "CopyFiles=6\r\n"
    "COMRegister=2\r\n"
    "Fonts=2\r\n"
    "ExecuteFiles=1\r\n"
    "ShowProgressBar=true\r\n"
    "BreakTime=200\r\n"
    "WriteLogfile=true\r\n"
    "WriteErrorLogfile=true\r\n"
    "EndUpdateMessage=Die Auftragserfassung ist jetzt auf Version 42. Bitte starten Sie das "
    "Programm neu.\r\n"
    "ShutDown=none\r\n"
    "\r\n"
    "; Folders first, so that the copies below find their targets.\r\n"
    "[NewFolder]\r\n"
    "1=%apppath%\\Daten\r\n"
    "2=%apppath%\\Daten\\Vorlagen\r\n"
    "3=%apppath%\\Protokolle\r\n"
    "\r\n"
    "[CopyFiles]\r\n"
    "1=%apppath%\\Auftrag.exe\r\n"
    "2=%apppath%\\Auftrag.exe.manifest\r\n"
    "3=%apppath%\\Daten\\Kunden.csv\r\n"
    "4=%apppath%\\Daten\\Vorlagen\\Angebot.dot\r\n"
    "5=%apppath%\\Daten\\Vorlagen\\Rechnung.dot\r\n"
    "6=%apppath%\\Liesmich.txt\r\n"
    "\r\n"
    "; COM servers are copied, then registered.\r\n"
    "[Reg]\r\n"
    "1=%sysdir%\\AuftragCtl.ocx\r\n"
    "2=%apppath%\\AuftragDruck.dll\r\n"
    "\r\n"
    "[Font]\r\n"
    "1=AuftragBarcode.ttf\r\n"
    "2=AuftragSans.ttf\r\n"
    "\r\n"
    "[StartExe]\r\n"
    "1=%apppath%\\Liesmich.txt\r\n"
    "\r\n"
    "; Changes in version 42:\r\n"
    ";   - new templates for offers and invoices\r\n"
    ";   - the customer list now carries the VAT number\r\n"
    ";   - the barcode font is installed with the program\r\n"
    ";   - printing through the new print component\r\n"
    "; Version 41 and older stay on the server for a rollback in the folder Archiv.\r\n"
    "; Contact: EDV-Abteilung, Durchwahl 2040; out of hours the duty phone.\r\n"
    ";\r\n"
    "; Keep this file in the ANSI code page (Windows-1252) with CR LF line ends; the update\r\n"
    "; program reads it through the Windows profile calls, which expect exactly that. Entries\r\n"
    "; are numbered from 1 without gaps; the counts in [Update] say how many are read.\r\n"
    "; A count larger than the entries present reads the missing entries as empty, and an\r\n"
    "; empty copy entry fails and is logged. Placeholders: %apppath%, %windir%, %sysdir%,\r\n"
    "; %systemdrive%, %systemroot%, %programfiles%, %commonprogramfiles%, %username%, %user%.\r\n"
    "; Switches are on for -1, true and on only. ShutDown takes none, shutdown or reboot.\r\n";

const char* const kUpdateKeys[] = {
    "AppPath",   "COMRegister",     "CopyFiles",   "EndUpdateMessage", "ExecuteFiles",
    "Fonts",     "NewFolders",      "ShutDown",    "UpdateVersion",    "WriteErrorLogfile",
    "BreakTime", "ShowProgressBar", "WriteLogfile"};
const std::pair<const char*, int> kLists[] = {
    {"NewFolder", 3}, {"CopyFiles", 6}, {"Reg", 2}, {"Font", 2}, {"StartExe", 1}};

// One descriptor as the run reads it; returns the number of reads and a checksum of the values
// so that nothing can be optimised away and a broken engine shows.
int ReadDescriptor(const std::string& file, std::size_t& checksum) {
  int reads = 0;
  for (const char* key : kUpdateKeys) {
    checksum += zarn::ReadIniString(file, "Update", key).size();
    ++reads;
  }
  for (const auto& list : kLists) {
    for (int j = 1; j <= list.second; ++j) {
      checksum += zarn::ReadIniString(file, list.first, std::to_string(j)).size();
      ++reads;
    }
  }
  return reads;
}

// The floor with the system calls the host engine makes per read today (a stat of the path while
// resolving it, and an fstat of the open file besides open, read and close): how much of the
// distance to the floor is the kernel's and how much is ours.
void ReadWithStats(const std::string& file, std::string& buffer) {
  struct stat st;
  ::lstat(file.c_str(), &st);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fstat(fd, &st);
  buffer.clear();
  char chunk[65536];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) buffer.append(chunk, static_cast<size_t>(n));
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  const int batches = 400;
  const std::string dir = zarn::bench::MakeTempDir("profile");
  const std::string file = dir + "/Update.ini";
  const std::string text = kUpdateIni;
  if (!zarn::bench::WriteFile(file, text)) return 2;

  // A broken engine would make the figure meaningless.
  if (zarn::ReadIniString(file, "Update", "UpdateVersion") != "42" ||
      zarn::ReadIniString(file, "CopyFiles", "6") != "%apppath%\\Liesmich.txt") {
    std::fprintf(stderr, "profile_bench: the engine does not read the descriptor correctly\n");
    return 1;
  }

  std::size_t checksum = 0;
  const int readsPerBatch = ReadDescriptor(file, checksum);
  std::vector<double> subject, floor, withStats, subjectCpu, floorCpu;
  std::string buffer;
  for (int r = 0; r < rounds; ++r) {
    // Rotate which one goes first, so none always meets a warmer or colder machine.
    for (int step = 0; step < 3; ++step) {
      const int which = (step + r) % 3;
      const double start = zarn::bench::NowSeconds();
      const double startCpu = zarn::bench::CpuSeconds();
      for (int b = 0; b < batches; ++b) {
        if (which == 0) {
          ReadDescriptor(file, checksum);
          continue;
        }
        for (int i = 0; i < readsPerBatch; ++i) {
          if (which == 1) {
            zarn::bench::ReadWholeFile(file, buffer);
          } else {
            ReadWithStats(file, buffer);
          }
          checksum += buffer.size();
        }
      }
      const double perRead = (zarn::bench::NowSeconds() - start) / (batches * readsPerBatch);
      const double cpuPerRead = (zarn::bench::CpuSeconds() - startCpu) / (batches * readsPerBatch);
      (which == 0 ? subject : which == 1 ? floor : withStats).push_back(perRead * 1e6);
      if (which == 0) subjectCpu.push_back(cpuPerRead * 1e6);
      if (which == 1) floorCpu.push_back(cpuPerRead * 1e6);
    }
  }
  zarn::bench::RemoveTree(dir);
  std::printf("profile reads: %d reads per descriptor (%zu bytes), %d rounds of %d, checksum %zu\n",
              readsPerBatch, text.size(), rounds, batches, checksum);
  zarn::bench::Report("ReadIniString per read", zarn::bench::Median(subject),
                      zarn::bench::Median(floor), "us", "ratio <= 1.5");
  zarn::bench::Report("ReadIniString per read, CPU time", zarn::bench::Median(subjectCpu),
                      zarn::bench::Median(floorCpu), "us", "ratio <= 1.5");
  zarn::bench::Report("floor + lstat + fstat per read", zarn::bench::Median(withStats),
                      zarn::bench::Median(floor), "us", "for comparison");
  return 0;
}

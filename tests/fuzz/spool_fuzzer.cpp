// Fuzz target of the log spool's readers. The input is a whole spool file, found once under the
// name of a known log's spool and once under a name of its own, as anyone able to write the
// spool folder could leave it. What must hold: ParseSpool splits a valid file into its first
// line, header and records, each ending with its one CR LF, and together they are the input up
// to its last CR LF; delivery writes nothing but the known log, and to it only the records of a
// file that names it, after the run's own header; a file under its own name is left or moved
// aside whole, never changed; SpoolLine on the found file keeps only that log's lines and adds
// the new one last.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "log/log_run.h"
#include "log/log_spool.h"
#include "platform/win32api.h"

using zarn::fuzz::Fail;

namespace {

const std::string kHeader = "\"DateTime\";\"Result\";\"Description\"\r\n";
const std::string kLine = "\"02.01.2006 03:04:05\";\"OK\";\"new\"\r\n";

std::string NoNote(std::uint64_t) { return ""; }

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

void RemoveAll(const std::string& folder) {
  for (const std::string& name : Entries(folder)) std::remove((folder + "/" + name).c_str());
}

void CheckParse(const std::string& bytes) {
  const zarn::SpoolContents spool = zarn::ParseSpool(bytes);
  if (!spool.valid) {
    if (!spool.records.empty() || !spool.header.empty()) Fail("lines of an invalid spool", "");
    return;
  }
  if (spool.logPath.empty()) Fail("a valid spool without a log", "");
  if (spool.logPath.find("\r\n") != std::string::npos) Fail("a line end in the log path", "");
  std::string whole = "ZarnUpdate log spool;" + std::to_string(spool.dropped) + ";";
  const std::size_t firstEnd = bytes.find("\r\n");
  std::string rebuilt = bytes.substr(0, firstEnd + 2) + spool.header;
  if (bytes.compare(0, 21, whole, 0, 21) != 0) Fail("a valid spool without the mark", "");
  for (const std::string& r : spool.records) {
    if (r.size() < 2 || r.find("\r\n") != r.size() - 2) Fail("a record that is not one line", r);
    rebuilt += r;
  }
  const std::size_t last = bytes.rfind("\r\n");
  if (rebuilt != bytes.substr(0, last + 2)) Fail("the parts are not the whole lines", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckParse(bytes);

  // The known log lies below the working folder, named relative to it, so that the seeds can
  // name it as the run does: "server\\LogFile.txt".
  static const std::string root = [] {
    const std::string dir = zarn::fuzz::TempDir();
    if (::chdir(dir.c_str()) != 0) Fail("no working folder", dir);
    ::setenv("ZARN_STATE_DIR", (dir + "/state").c_str(), 1);
    return dir;
  }();
  const std::string state = root + "/state";
  const std::string spoolDir = state + "/ZarnUpdate/LogSpool";
  const std::string logDir = root + "/server";
  const std::string logFile = logDir + "/LogFile.txt";
  const std::string logPath = "server\\LogFile.txt";
  RemoveAll(spoolDir);
  RemoveAll(logDir);
  zarn::Api().MakeSureDirectoryPathExists("server\\");

  // The known log's spool file: its name as the code makes it.
  if (!zarn::SpoolLine(logPath, kHeader, kLine, NoNote)) Fail("no spool could be made", "");
  std::vector<std::string> made = Entries(spoolDir);
  std::string own;
  for (const std::string& name : made) {
    if (name.size() > 6 && name.compare(name.size() - 6, 6, ".spool") == 0) own = name;
  }
  if (own.empty()) Fail("the spool has no file", "");
  if (!zarn::fuzz::WriteWholeFile(spoolDir + "/" + own, data, size) ||
      !zarn::fuzz::WriteWholeFile(spoolDir + "/planted.spool", data, size)) {
    Fail("the input could not be written", "");
  }

  zarn::LogRun run;
  const std::vector<zarn::SpoolFinding> findings = zarn::DeliverSpools(run, {{logPath, kHeader}});
  const zarn::SpoolContents spool = zarn::ParseSpool(bytes);
  const bool names = spool.valid && zarn::LogKey(spool.logPath) == zarn::LogKey(logPath);
  std::string log;
  const bool logMade = zarn::fuzz::ReadWholeFile(logFile, log);
  if (names && !spool.records.empty()) {
    std::string expected = kHeader;
    for (const std::string& r : spool.records) expected += r;
    if (log != expected) Fail("the known log's spool was not delivered as it was", log);
  } else if (logMade) {
    Fail("a log written from a spool that does not name it with lines", log);
  }
  for (const std::string& name : Entries(logDir)) {
    if (name != "LogFile.txt") Fail("a file made beside the log", name);
  }
  // The file under a name of its own: left, or moved aside whole when it names the known log.
  std::string planted;
  const bool left = zarn::fuzz::ReadWholeFile(spoolDir + "/planted.spool", planted);
  std::string aside;
  const bool moved = zarn::fuzz::ReadWholeFile(spoolDir + "/planted.spool.foreign", aside);
  if (left == moved) Fail("the planted file is both or neither left and moved", "");
  if ((left ? planted : aside) != bytes) Fail("the planted file was changed", "");
  if (moved != names) Fail("moved aside without naming the known log, or left naming it", "");
  for (const zarn::SpoolFinding& finding : findings) {
    if (zarn::LogKey(finding.logPath) != zarn::LogKey(logPath)) Fail("a finding of no log", "");
  }
  for (const std::string& name : Entries(state)) {
    if (name != "ZarnUpdate") Fail("a file made beside the spool folder", name);
  }

  // Found again by the spooling side: the new line joins only this log's own lines.
  RemoveAll(spoolDir);
  if (!zarn::fuzz::WriteWholeFile(spoolDir + "/" + own, data, size)) Fail("no rewrite", "");
  if (!zarn::SpoolLine(logPath, kHeader, kLine, NoNote)) Fail("the line was not spooled", "");
  std::string after;
  if (!zarn::fuzz::ReadWholeFile(spoolDir + "/" + own, after)) Fail("the spool is gone", "");
  const zarn::SpoolContents now = zarn::ParseSpool(after);
  if (!now.valid || zarn::LogKey(now.logPath) != zarn::LogKey(logPath)) {
    Fail("the spool names another log after a line for this one", now.logPath);
  }
  if (now.records.empty() || now.records.back() != kLine) Fail("the new line is not last", "");
  if (spool.valid && !names) {
    std::string kept;
    if (!zarn::fuzz::ReadWholeFile(spoolDir + "/" + own + ".foreign", kept) || kept != bytes) {
      Fail("another log's spool was not put aside whole", "");
    }
    if (now.records.size() != 1) Fail("another log's lines joined this log's spool", "");
  }
  return 0;
}

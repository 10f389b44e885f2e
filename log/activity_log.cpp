#include "log/activity_log.h"

#include <string>

#include "log/log_append.h"
#include "log/log_spool.h"
#include "settings/identity.h"

namespace zarn {
namespace {

constexpr int kColumnCount = 9;

// The eight columns the two logs share; the ninth is named by each log.
constexpr const char* kSharedColumns[kColumnCount - 1] = {
    "DateTime", "ServerVersion", "ClientVersion", "Computer",
    "NetUser",  "Action",        "Parameters",    "Result"};

struct LogKind {
  const char* fileName;  // appended to the update folder as it is
  const char* lastColumn;
};

constexpr LogKind kActivityLog = {"\\LogFile.txt", "Description"};
constexpr LogKind kErrorLog = {"\\ErrorLog.txt", "ErrorDescription"};

// Large enough for any locale's short date or time text.
constexpr int kFormatBufferSize = 128;

std::string JoinLine(const std::string (&fields)[kColumnCount]) {
  std::string line;
  for (int i = 0; i < kColumnCount; ++i) {
    if (i > 0) line += ';';
    line += '"';
    line += fields[i];
    line += '"';
  }
  line += "\r\n";
  return line;
}

std::string HeaderLine(const LogKind& kind) {
  std::string fields[kColumnCount];
  for (int i = 0; i < kColumnCount - 1; ++i) fields[i] = kSharedColumns[i];
  fields[kColumnCount - 1] = kind.lastColumn;
  return JoinLine(fields);
}

// The user's short date, a blank and the user's time; the date alone at midnight. Midnight is
// judged on hours, minutes and seconds, since the written form has no finer unit.
std::string FormatTimestamp(const SYSTEMTIME& time) {
  char date[kFormatBufferSize] = {};
  if (Api().GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date,
                           kFormatBufferSize) <= 0) {
    date[0] = '\0';  // a failed query gives the empty text
  }
  if (time.wHour == 0 && time.wMinute == 0 && time.wSecond == 0) return date;
  char clock[kFormatBufferSize] = {};
  if (Api().GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, clock, kFormatBufferSize) <= 0) {
    clock[0] = '\0';
  }
  return std::string(date) + " " + clock;
}

// The record that stands for lines the spool had to drop, in the log's own format, so that the
// administrator sees the gap where the oldest lines were.
std::string DropNote(std::uint64_t dropped) {
  SYSTEMTIME now;
  Api().GetLocalTime(&now);
  const std::string fields[kColumnCount] = {
      FormatTimestamp(now),
      "",
      "",
      GetMachineName(),
      GetNetUserName(),
      "Log Spool",
      "",
      "Failed",
      "Error: " + std::to_string(dropped) +
          " older lines of this workstation could not be written to this log and were dropped"};
  return JoinLine(fields);
}

void WriteLine(LogRun& run, const LogKind& kind, const std::string& description,
               const std::string& action, const std::string& result, const SYSTEMTIME& timestamp,
               const std::string& updateFolder, const std::string& parameters,
               std::int32_t serverVersion, std::int32_t clientVersion) {
  const std::string netUser = GetNetUserName();
  const std::string computer = GetMachineName();
  const std::string path = updateFolder + kind.fileName;

  const std::string fields[kColumnCount] = {FormatTimestamp(timestamp),
                                            std::to_string(serverVersion),
                                            std::to_string(clientVersion),
                                            computer,
                                            netUser,
                                            action,
                                            parameters,
                                            result,
                                            description};
  const std::string header = HeaderLine(kind);
  const std::string record = JoinLine(fields);
  // A line the log does not take now is kept on the workstation for a later run; when the spool
  // cannot take it either, it is lost, and nothing reports it: the callers go on regardless.
  if (!AppendToLog(run, path, header, {record})) SpoolLine(path, header, record, DropNote);
}

// A file name of the host may hold quotes and line ends, which would cut the record: shown with
// "?" in their place.
std::string Printable(std::string text) {
  for (char& c : text) {
    if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

}  // namespace

std::vector<KnownLog> LogsOfFolder(const std::string& updateFolder) {
  std::vector<KnownLog> logs;
  for (const LogKind* kind : {&kActivityLog, &kErrorLog}) {
    logs.push_back({updateFolder + kind->fileName, HeaderLine(*kind)});
  }
  return logs;
}

std::vector<SpoolFinding> DeliverSpooledLogLines(LogRun& run,
                                                 const std::vector<std::string>& updateFolders) {
  std::vector<KnownLog> logs;
  for (const std::string& folder : updateFolders) {
    for (KnownLog& log : LogsOfFolder(folder)) logs.push_back(std::move(log));
  }
  return DeliverSpools(run, logs);
}

bool ReportSpoolFinding(LogRun& run, const SpoolFinding& finding, const std::string& updateFolder,
                        std::int32_t serverVersion, std::int32_t clientVersion) {
  bool ours = false;
  for (const KnownLog& log : LogsOfFolder(updateFolder)) {
    ours = ours || LogKey(log.path) == LogKey(finding.logPath);
  }
  if (!ours) return false;
  const std::string name = Printable(finding.fileName);
  const std::string movedTo = Printable(finding.movedTo);
  SYSTEMTIME now;
  Api().GetLocalTime(&now);
  const std::string where = movedTo.empty() ? "; it could not be moved aside and stays as it is"
                                            : "; moved aside as " + movedTo;
  WriteLine(run, kErrorLog,
            "Error: the file " + name +
                " in this workstation's log spool names this log but is not its spool: its lines "
                "were not delivered" +
                where,
            "Log Spool", "Failed", now, updateFolder, name, serverVersion, clientVersion);
  return true;
}

void WriteLog(LogRun& run, const std::string& description, const std::string& action,
              const std::string& result, const SYSTEMTIME& timestamp,
              const std::string& updateFolder, const std::string& parameters,
              std::int32_t serverVersion, std::int32_t clientVersion) {
  WriteLine(run, kActivityLog, description, action, result, timestamp, updateFolder, parameters,
            serverVersion, clientVersion);
}

void WriteErrorLog(LogRun& run, const std::string& description, const std::string& action,
                   const std::string& result, const SYSTEMTIME& timestamp,
                   const std::string& updateFolder, const std::string& parameters,
                   std::int32_t serverVersion, std::int32_t clientVersion) {
  WriteLine(run, kErrorLog, description, action, result, timestamp, updateFolder, parameters,
            serverVersion, clientVersion);
}

std::vector<SharedLogFile> SharedLogFiles() {
  std::vector<SharedLogFile> logs;
  for (const LogKind* kind : {&kActivityLog, &kErrorLog}) {
    logs.push_back({kind->fileName + 1, HeaderLine(*kind)});  // the name without its backslash
  }
  return logs;
}

}  // namespace zarn

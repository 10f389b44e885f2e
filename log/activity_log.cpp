#include "log/activity_log.h"

#include <string>

#include "platform/scoped_handle.h"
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

// Another workstation that holds the file keeps it for one line at a time, so a few short
// retries (about two seconds in all) get the line in; after that it is dropped.
constexpr int kOpenRetries = 20;
constexpr DWORD kRetryPauseMs = 100;

// Appenders take turns on one byte far past any log's end (4 GiB less 2), never on the text
// itself: the byte-range lock orders the writers where the end of the file is found by the
// writer rather than by the file system, so two lines never land on the same end. Wine is such
// a place: without the turns, eight appenders there lost and tore lines. Readers of the log are
// not hindered.
constexpr DWORD kTurnOffset = 0xFFFFFFFEu;
constexpr int kTurnRetries = 200;
constexpr DWORD kTurnPauseMs = 10;
// Locking needs read or write access on Windows; read access keeps the handle append-only.
constexpr DWORD kFileReadData = 0x0001;
constexpr DWORD kErrorLockViolation = 33;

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

// True when the path names an ordinary file: neither hidden, system, nor a directory.
bool OrdinaryFileExists(const std::string& path) {
  WIN32_FIND_DATAA data;
  HANDLE find = Api().FindFirstFileA(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  constexpr DWORD kUnseen =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
  bool seen = false;
  do {
    if ((data.dwFileAttributes & kUnseen) == 0) seen = true;
  } while (!seen && Api().FindNextFileA(find, &data));
  Api().FindClose(find);
  return seen;
}

// Waits for this appender's turn; false when it did not come within about two seconds or the
// file system offers no locks.
bool TakeTurn(HANDLE file) {
  for (int attempt = 0;; ++attempt) {
    if (Api().LockFile(file, kTurnOffset, 0, 1, 0)) return true;
    if (Api().GetLastError() != kErrorLockViolation || attempt >= kTurnRetries) return false;
    Api().Sleep(kTurnPauseMs);
  }
}

// One open, one write of the whole line, one close. Append-only access puts every write at the
// end of the file in one piece, and the sharing lets the other workstations' appenders in at
// the same time. Nothing is reported: the callers go on whatever happens here.
void AppendLine(const std::string& path, const std::string& line) {
  DWORD access = FILE_APPEND_DATA | kFileReadData;
  for (int attempt = 0;; ++attempt) {
    ScopedHandle file(Api().CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid()) {
      // Without a turn the line is written all the same: where the file system finds the end
      // itself, the append-only write is whole without it, and a dropped line is lost for sure.
      const bool turn = TakeTurn(file.get());
      DWORD written = 0;
      // A short or failed write is dropped like any other failure.
      Api().WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      if (turn) Api().UnlockFile(file.get(), kTurnOffset, 0, 1, 0);
      return;
    }
    const DWORD error = Api().GetLastError();
    if (error == ERROR_ACCESS_DENIED && access != FILE_APPEND_DATA) {
      // A share that lets the workstation write but not read still takes the line, append-only
      // and without a turn.
      access = FILE_APPEND_DATA;
      continue;
    }
    if (error != ERROR_SHARING_VIOLATION || attempt >= kOpenRetries) return;
    Api().Sleep(kRetryPauseMs);
  }
}

void WriteLine(const LogKind& kind, const std::string& description, const std::string& action,
               const std::string& result, const SYSTEMTIME& timestamp,
               const std::string& updateFolder, const std::string& parameters,
               std::int32_t serverVersion, std::int32_t clientVersion) {
  const std::string netUser = GetNetUserName();
  const std::string computer = GetMachineName();
  const std::string path = updateFolder + kind.fileName;

  // The test and the header are separate steps: two workstations that create the file at the
  // same moment may both write a header.
  if (!OrdinaryFileExists(path)) AppendLine(path, HeaderLine(kind));

  const std::string fields[kColumnCount] = {FormatTimestamp(timestamp),
                                            std::to_string(serverVersion),
                                            std::to_string(clientVersion),
                                            computer,
                                            netUser,
                                            action,
                                            parameters,
                                            result,
                                            description};
  AppendLine(path, JoinLine(fields));
}

}  // namespace

void WriteLog(const std::string& description, const std::string& action, const std::string& result,
              const SYSTEMTIME& timestamp, const std::string& updateFolder,
              const std::string& parameters, std::int32_t serverVersion,
              std::int32_t clientVersion) {
  WriteLine(kActivityLog, description, action, result, timestamp, updateFolder, parameters,
            serverVersion, clientVersion);
}

void WriteErrorLog(const std::string& description, const std::string& action,
                   const std::string& result, const SYSTEMTIME& timestamp,
                   const std::string& updateFolder, const std::string& parameters,
                   std::int32_t serverVersion, std::int32_t clientVersion) {
  WriteLine(kErrorLog, description, action, result, timestamp, updateFolder, parameters,
            serverVersion, clientVersion);
}

}  // namespace zarn

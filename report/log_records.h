// Reading LogFile.txt and ErrorLog.txt as the workstations really leave them: nine quoted
// fields joined by ";" (contents written unescaped, so a " or ; inside a field can make more
// fields), CR LF or LF, a header line wherever two workstations created the file at once, a
// last line cut short by a crash or still being written. Every line is counted: a record, a
// record read with a repair, a header, or an unreadable line with its reason. Nothing stops
// the reading, and the bytes are handed over in pieces, so memory does not grow with the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/timestamp.h"

namespace zarn::report {

enum class LogKind { kActivity, kError };

// One record; the texts point into the line (or into the repair buffers) for the length of
// the OnRecord call only.
struct LogRecord {
  Seconds when = 0;
  std::int32_t serverVersion = 0;
  std::int32_t clientVersion = 0;
  std::string_view computer;
  std::string_view user;
  std::string_view action;
  std::string_view parameters;
  std::string_view result;
  std::string_view description;
  bool repaired = false;
  std::int64_t line = 0;  // of the file, 1-based, as an editor counts its lines
};

enum class LineKind { kRecord, kHeader, kUnreadable };

// Reused between lines: the split fields and the joined fields of a repaired record.
struct LineBuffers {
  std::vector<std::string_view> parts;
  std::string parameters;
  std::string description;
};

// Reads one line without its line end. For an unreadable line, reason says why.
LineKind ReadLogLine(std::string_view line, LogRecord& record, LineBuffers& buffers,
                     const char*& reason);

struct LineProblem {
  std::int64_t line = 0;  // 1-based, as an editor counts the file's lines
  std::string reason;
  std::string excerpt;  // the line's first bytes, ANSI
};

// Where a whole line (a record or a header) starts that was written right after a line cut short,
// without a line end between them: the first quote after the start that opens a date field and
// from which the rest reads whole. npos when there is none.
std::size_t GluedLineStart(std::string_view line);

// What one file held.
struct FileTally {
  bool found = false;     // the file exists
  bool readable = false;  // and could be opened and read to its end
  // Every line counted once as a record, header, unreadable line or one before the period; a cut
  // line with the next glued to it counts as the two lines it was written as.
  std::int64_t lines = 0;
  std::int64_t records = 0;  // read, repaired ones included
  std::int64_t repaired = 0;
  std::int64_t headers = 0;
  std::int64_t unreadable = 0;
  std::int64_t beforeSince = 0;       // read, but before the period asked for
  std::vector<LineProblem> problems;  // the first few unreadable lines
};

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void OnRecord(const LogRecord& record) = 0;
};

// Splits the bytes handed in into lines and reads each one; records on or after since go to
// the sink. The last line counts only when Finish is called.
class LogParser {
 public:
  LogParser(RecordSink& sink, FileTally& tally, std::optional<Seconds> since = {});

  void Feed(const char* data, std::size_t size);
  void Finish();

 private:
  void Line(std::string_view line, bool complete);
  void Count(LineKind kind, const LogRecord& record, const char* reason, std::string_view line);
  void Problem(const char* reason, std::string_view line);

  RecordSink& sink_;
  FileTally& tally_;
  std::optional<Seconds> since_;
  std::string carry_;  // the start of a line whose end has not come yet
  bool skipping_ = false;
  std::int64_t lineNumber_ = 0;  // of the file, as its line ends count them
  LineBuffers buffers_;
};

// Opens the file for reading with full sharing and reads it through a LogParser.
void ReadLogFile(const std::string& path, RecordSink& sink, FileTally& tally,
                 std::optional<Seconds> since = {});

}  // namespace zarn::report

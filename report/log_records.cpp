#include "report/log_records.h"

#include <cstring>
#include <limits>
#include <memory>

#include "platform/report_io.h"

namespace zarn::report {
namespace {

constexpr int kColumns = 9;
constexpr std::string_view kSeparator = "\";\"";
// A line longer than this is no record the updater wrote (its texts are at most a few hundred
// bytes); it is counted and skipped without holding it in memory.
constexpr std::size_t kMaxLine = 1 << 20;
constexpr std::size_t kMaxProblems = 20;
constexpr std::size_t kExcerpt = 160;
constexpr std::size_t kReadChunk = 1 << 20;
// The longest date text of any locale is some thirty characters.
constexpr std::size_t kMaxDateText = 48;
constexpr int kMaxGlueTries = 8;

bool ParseVersion(std::string_view text, std::int32_t& value) {
  if (text.empty()) return false;
  std::size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return false;
  }
  if (text[0] == '-') v = -v;
  if (v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  value = static_cast<std::int32_t>(v);
  return true;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool KnownResult(std::string_view text) { return text == "OK" || text == "Failed"; }

void Join(const std::vector<std::string_view>& parts, std::size_t from, std::size_t to,
          std::string& out) {
  out.clear();
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out += kSeparator;
    out += parts[i];
  }
}

}  // namespace

LineKind ReadLogLine(std::string_view line, LogRecord& record, LineBuffers& buffers,
                     const char*& reason) {
  reason = "";
  if (line.empty()) {
    reason = "empty line";
    return LineKind::kUnreadable;
  }
  if (line.size() < 2 || line.front() != '"' || line.back() != '"') {
    reason = "not a line of quoted fields";
    return LineKind::kUnreadable;
  }
  // The fields between the outer quotes, split at every quote-semicolon-quote. A field that
  // holds a lone " or ; stays whole; only one holding ";" itself splits.
  std::vector<std::string_view>& parts = buffers.parts;
  parts.clear();
  const std::string_view inner = line.substr(1, line.size() - 2);
  for (std::size_t from = 0;;) {
    const std::size_t at = inner.find(kSeparator, from);
    if (at == std::string_view::npos) {
      parts.push_back(inner.substr(from));
      break;
    }
    parts.push_back(inner.substr(from, at - from));
    from = at + kSeparator.size();
  }
  if (parts[0] == "DateTime") return LineKind::kHeader;
  if (parts.size() < static_cast<std::size_t>(kColumns)) {
    reason = "too few fields";
    return LineKind::kUnreadable;
  }
  if (!ParseVersion(parts[1], record.serverVersion) ||
      !ParseVersion(parts[2], record.clientVersion)) {
    reason = "version is not a number";
    return LineKind::kUnreadable;
  }
  if (!ParseLogTimestamp(parts[0], record.when)) {
    reason = "date and time not readable";
    return LineKind::kUnreadable;
  }
  // Computer, user and action never hold the separator (Windows allows neither " nor ; in
  // computer and user names, and the actions are the updater's own texts); the parameters
  // (a path from Update.ini) and the description (which ends with the entry's name) may.
  record.computer = parts[3];
  record.user = parts[4];
  record.action = parts[5];
  if (parts.size() == static_cast<std::size_t>(kColumns)) {
    record.parameters = parts[6];
    record.result = parts[7];
    record.description = parts[8];
    record.repaired = false;
    return LineKind::kRecord;
  }
  // Too many fields: the result is the updater's "OK" or "Failed" with a description after it
  // that begins "Success" or "Error"; what lies between the action and the result is the
  // parameters. Without such an anchor the parameters are taken as one field and the rest is
  // the description.
  const std::size_t last = parts.size() - 1;
  std::size_t result = 0;
  for (std::size_t r = 7; r < last && result == 0; ++r) {
    if (KnownResult(parts[r]) &&
        (StartsWith(parts[r + 1], "Success") || StartsWith(parts[r + 1], "Error"))) {
      result = r;
    }
  }
  for (std::size_t r = 7; r < last && result == 0; ++r) {
    if (KnownResult(parts[r])) result = r;
  }
  if (result == 0) result = 7;
  Join(parts, 6, result, buffers.parameters);
  Join(parts, result + 1, parts.size(), buffers.description);
  record.parameters = buffers.parameters;
  record.result = parts[result];
  record.description = buffers.description;
  record.repaired = true;
  return LineKind::kRecord;
}

LogParser::LogParser(RecordSink& sink, FileTally& tally, std::optional<Seconds> since)
    : sink_(sink), tally_(tally), since_(since) {}

std::size_t GluedLineStart(std::string_view line) {
  // The glued line starts with a quote and a date, the separator after it; its rest must read as
  // a whole line. Only date-shaped fields are tried in full, and a few at most: a line of a
  // megabyte full of dates costs a few readings, not one per date.
  int tries = 0;
  for (std::size_t at = line.find(kSeparator, 1);
       at != std::string_view::npos && tries < kMaxGlueTries; at = line.find(kSeparator, at + 1)) {
    const std::size_t start = line.rfind('"', at - 1);
    if (start == std::string_view::npos || start == 0 || at - start > kMaxDateText) continue;
    const std::string_view date = line.substr(start + 1, at - start - 1);
    Seconds when = 0;
    if (date != "DateTime" && !ParseLogTimestamp(date, when)) continue;
    ++tries;
    LogRecord record;
    LineBuffers buffers;
    const char* reason = "";
    if (ReadLogLine(line.substr(start), record, buffers, reason) != LineKind::kUnreadable) {
      return start;
    }
  }
  return std::string_view::npos;
}

void LogParser::Problem(const char* reason, std::string_view line) {
  ++tally_.unreadable;
  if (tally_.problems.size() < kMaxProblems) {
    tally_.problems.push_back({lineNumber_, reason, std::string(line.substr(0, kExcerpt))});
  }
}

void LogParser::Line(std::string_view line, bool complete) {
  ++lineNumber_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  LogRecord record;
  const char* reason = "";
  LineKind kind = ReadLogLine(line, record, buffers_, reason);
  // A line cut by a crash (or zero bytes that a file system left after a power loss) with the
  // next whole line written right after it: the cut part alone is lost. A record that reads
  // without a repair stands as it is.
  if (kind == LineKind::kUnreadable || (kind == LineKind::kRecord && record.repaired)) {
    const std::size_t glued = GluedLineStart(line);
    if (glued != std::string_view::npos) {
      const std::string_view cut = line.substr(0, glued);
      const LineKind cutKind = ReadLogLine(cut, record, buffers_, reason);
      // A cut part that reads whole lacked only its line end.
      Count(cutKind, record,
            cutKind == LineKind::kUnreadable ? "line cut short, the next one glued to it" : reason,
            cut);
      line = line.substr(glued);
      kind = ReadLogLine(line, record, buffers_, reason);
    }
  }
  // A last line without its line end: the updater writes a line and its CR LF in one piece,
  // so this one was cut short by a crash, or is being written right now. It counts only when
  // it is a whole record all the same.
  if (!complete && kind == LineKind::kUnreadable) reason = "last line cut short";
  Count(kind, record, reason, line);
}

void LogParser::Count(LineKind kind, const LogRecord& record, const char* reason,
                      std::string_view line) {
  ++tally_.lines;
  switch (kind) {
    case LineKind::kHeader:
      ++tally_.headers;
      return;
    case LineKind::kUnreadable:
      Problem(reason, line);
      return;
    case LineKind::kRecord:
      break;
  }
  if (since_ && record.when < *since_) {
    ++tally_.beforeSince;
    return;
  }
  ++tally_.records;
  if (record.repaired) ++tally_.repaired;
  LogRecord numbered = record;
  numbered.line = lineNumber_;
  sink_.OnRecord(numbered);
}

void LogParser::Feed(const char* data, std::size_t size) {
  const char* p = data;
  const char* end = data + size;
  while (p < end) {
    const char* lf =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (lf == nullptr) {
      if (!skipping_) {
        carry_.append(p, static_cast<std::size_t>(end - p));
        if (carry_.size() > kMaxLine) {
          // Counted once as a line; its rest is skipped up to the next line end.
          ++lineNumber_;
          ++tally_.lines;
          Problem("line too long", carry_);
          carry_.clear();
          carry_.shrink_to_fit();
          skipping_ = true;
        }
      }
      return;
    }
    const std::size_t length = carry_.size() + static_cast<std::size_t>(lf - p);
    if (skipping_) {
      skipping_ = false;
    } else if (length > kMaxLine) {
      // Its end came in the same piece: too long all the same.
      ++lineNumber_;
      ++tally_.lines;
      Problem("line too long", carry_.empty() ? std::string_view(p, kExcerpt) : carry_);
      carry_.clear();
    } else if (carry_.empty()) {
      Line(std::string_view(p, static_cast<std::size_t>(lf - p)), true);
    } else {
      carry_.append(p, static_cast<std::size_t>(lf - p));
      Line(carry_, true);
      carry_.clear();
    }
    p = lf + 1;
  }
}

void LogParser::Finish() {
  if (!carry_.empty()) Line(carry_, false);
  carry_.clear();
  skipping_ = false;
}

void ReadLogFile(const std::string& path, RecordSink& sink, FileTally& tally,
                 std::optional<Seconds> since) {
  SharedReadFile file;
  if (!file.Open(path)) {
    tally.found = !file.Missing();
    tally.readable = false;
    return;
  }
  tally.found = true;
  LogParser parser(sink, tally, since);
  std::unique_ptr<char[]> buffer(new char[kReadChunk]);
  for (;;) {
    const std::ptrdiff_t n = file.Read(buffer.get(), kReadChunk);
    if (n < 0) {
      parser.Finish();
      tally.readable = false;
      return;
    }
    if (n == 0) break;
    parser.Feed(buffer.get(), static_cast<std::size_t>(n));
  }
  parser.Finish();
  tally.readable = true;
}

}  // namespace zarn::report

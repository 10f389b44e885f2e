// Fuzz target of the report tool's log reader. The input is a whole LogFile.txt as any workstation
// user may have written it. It is read once in one piece and once in pieces whose size the input's
// first byte chooses, each time into the fleet summary, whose three outputs are made. What must
// hold: both readings give the same records and the same tally; every line is counted once (the
// tally adds up), at most twenty problems are kept, numbered within the file's lines in order; a
// record holds no line end and its time reads back from the form the report prints; the console
// text holds no control character but its own line ends, and no C1 control character.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "report/fleet_summary.h"
#include "report/log_records.h"
#include "report/report_output.h"
#include "report/timestamp.h"

using zarn::fuzz::Fail;
namespace report = zarn::report;

namespace {

// Each record as one text, for comparing the two readings.
class Recorder : public report::RecordSink {
 public:
  explicit Recorder(report::RecordSink& next) : next_(next) {}
  void OnRecord(const report::LogRecord& r) override {
    for (const std::string_view field :
         {r.computer, r.user, r.action, r.parameters, r.result, r.description}) {
      if (field.find('\n') != std::string_view::npos) Fail("a record holds a line end", "");
    }
    report::Seconds back = 0;
    if (!report::ParseLogTimestamp(report::FormatTime(r.when), back) || back != r.when) {
      Fail("a record's time does not read back", report::FormatTime(r.when));
    }
    std::string text = std::to_string(r.line) + "|" + std::to_string(r.when) + "|" +
                       std::to_string(r.serverVersion) + "|" + std::to_string(r.clientVersion);
    for (const std::string_view field :
         {r.computer, r.user, r.action, r.parameters, r.result, r.description}) {
      text += "|";
      text += field;
    }
    text += r.repaired ? "|repaired" : "|";
    seen.push_back(text);
    next_.OnRecord(r);
  }
  std::vector<std::string> seen;

 private:
  report::RecordSink& next_;
};

struct Reading {
  std::vector<std::string> records;
  report::FileTally tally;
  report::FolderSummary summary;
};

Reading Read(const std::string& bytes, std::size_t piece) {
  Reading reading;
  report::FolderAggregator aggregator;
  aggregator.SetKind(report::LogKind::kActivity);
  Recorder recorder(aggregator);
  report::LogParser parser(recorder, reading.tally);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    parser.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
  }
  parser.Finish();
  reading.records = recorder.seen;
  reading.summary = aggregator.Finish("fuzz", reading.tally, report::FileTally{});
  return reading;
}

std::string TallyText(const report::FileTally& t) {
  std::string text = std::to_string(t.lines) + " " + std::to_string(t.records) + " " +
                     std::to_string(t.repaired) + " " + std::to_string(t.headers) + " " +
                     std::to_string(t.unreadable) + " " + std::to_string(t.beforeSince);
  for (const report::LineProblem& p : t.problems) {
    text += "|" + std::to_string(p.line) + ":" + p.reason + ":" + p.excerpt;
  }
  return text;
}

void CheckTally(const report::FileTally& t, const std::string& bytes) {
  if (t.lines != t.records + t.headers + t.unreadable + t.beforeSince) {
    Fail("the tally does not add up", TallyText(t));
  }
  const std::size_t kept = t.unreadable < 20 ? static_cast<std::size_t>(t.unreadable) : 20;
  if (t.problems.size() != kept) Fail("not the first problems kept", TallyText(t));
  std::int64_t fileLines = 1;
  for (const char c : bytes) fileLines += c == '\n' ? 1 : 0;
  std::int64_t last = 0;
  for (const report::LineProblem& p : t.problems) {
    if (p.line < 1 || p.line > fileLines || p.line < last) {
      Fail("a problem outside the file's lines or out of order", TallyText(t));
    }
    last = p.line;
  }
}

void CheckConsoleText(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7F) {
      Fail("a control character reaches the console", text.substr(i > 40 ? i - 40 : 0, 80));
    }
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      Fail("a C1 control character reaches the console", text.substr(i > 40 ? i - 40 : 0, 80));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 17;
  const Reading whole = Read(bytes, bytes.size() + 1);
  const Reading pieces = Read(bytes, piece);
  if (whole.records != pieces.records) {
    Fail("pieces read otherwise than the whole", std::to_string(piece) + "-byte pieces");
  }
  if (TallyText(whole.tally) != TallyText(pieces.tally)) {
    Fail("pieces count otherwise than the whole",
         TallyText(whole.tally) + " / " + TallyText(pieces.tally));
  }
  CheckTally(whole.tally, bytes);

  report::FleetReport fleet;
  fleet.folders.push_back(whole.summary);
  CheckConsoleText(report::TextReport(fleet));
  if (report::JsonReport(fleet).empty() || report::HtmlReport(fleet).empty()) {
    Fail("an empty report", "");
  }
  return 0;
}

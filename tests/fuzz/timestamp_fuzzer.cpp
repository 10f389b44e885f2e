// Fuzz target of the report tool's date parser, which reads the DateTime column of the logs (any
// workstation user may write it) and the --since argument. The input is one text. What must hold:
// a text read as a time gives a date of the calendar (a real day of a year from 1601 to 9999, a
// time within the day) that converts to seconds and back unchanged; the time reads back from both
// forms the report prints; --since reads every text the log reader reads, as the same time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "report/timestamp.h"

using zarn::fuzz::Fail;
namespace report = zarn::report;

namespace {

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[m - 1] + (m == 2 && LeapYear(y) ? 1 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  report::Seconds when = 0;
  const bool read = report::ParseLogTimestamp(text, when);
  report::Seconds again = 0;
  if (report::ParseLogTimestamp(text, again) != read || (read && again != when)) {
    Fail("a second reading differs", text);
  }
  if (read) {
    const report::CivilTime t = report::ToCivil(when);
    if (t.year < 1601 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > DaysInMonth(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
        t.minute > 59 || t.second < 0 || t.second > 59) {
      Fail("a time outside the calendar", text + " -> " + report::FormatTime(when));
    }
    if (report::ToSeconds(t) != when) Fail("seconds and date disagree", text);
    report::Seconds back = 0;
    if (!report::ParseLogTimestamp(report::FormatTime(when), back) || back != when) {
      Fail("the printed time does not read back", report::FormatTime(when));
    }
    if (!report::ParseSinceDate(report::FormatTime(when, 'T'), back) || back != when) {
      Fail("the JSON form does not read back as --since", report::FormatTime(when, 'T'));
    }
    if (!report::ParseSinceDate(text, back) || back != when) {
      Fail("--since reads a log's time otherwise", text);
    }
  }
  report::Seconds since = 0;
  if (report::ParseSinceDate(text, since)) {
    const report::CivilTime t = report::ToCivil(since);
    if (t.year < 1601 || t.year > 9999 || report::ToSeconds(t) != since) {
      Fail("a --since date outside the calendar", text);
    }
  }
  return 0;
}

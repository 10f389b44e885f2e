#include "report/timestamp.h"

namespace zarn::report {
namespace {

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[m - 1] + (m == 2 && LeapYear(y) ? 1 : 0);
}

// Days from 0001-01-01 (Howard Hinnant's days_from_civil, shifted to year 1).
std::int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 306;  // 306: 0000-03-01 to 0001-01-01
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 306;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe) + static_cast<int>(era) * 400 + (m <= 2);
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  void SkipBlanks() {
    while (!AtEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  // Up to five digits; digits holds how many were read.
  bool Number(int& value, int& digits) {
    value = 0;
    digits = 0;
    while (!AtEnd() && text_[pos_] >= '0' && text_[pos_] <= '9' && digits < 5) {
      value = value * 10 + (text_[pos_] - '0');
      ++pos_;
      ++digits;
    }
    return digits > 0;
  }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  std::string_view Rest() const { return text_.substr(pos_ < text_.size() ? pos_ : text_.size()); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool IsDateSeparator(char c) { return c == '.' || c == '/' || c == '-'; }

// Windows reads a two-digit year in the window 1930 to 2029 unless the user changed it.
int FullYear(int year, int digits) {
  if (digits > 2) return year;
  return year < 30 ? 2000 + year : 1900 + year;
}

// The date part. Which number is the day is told by the form alone, per record:
//  - a year of four digits first: year, month, day (ISO, and the Swedish or Hungarian forms);
//  - dots: day first (24.12.2005, the German and most European locales);
//  - slashes: month first (12/24/2005, the US locale), unless the first number cannot be a
//    month and the second can (24/12/2005, the British and French locales);
//  - dashes: day first (24-12-2005, the Dutch locale).
// So 03.04.2005 is the 3rd of April and 03/04/2005 the 4th of March.
bool ParseDate(Scanner& s, CivilTime& t) {
  int a = 0, b = 0, c = 0, da = 0, db = 0, dc = 0;
  if (!s.Number(a, da)) return false;
  const char sep = s.Peek();
  if (!IsDateSeparator(sep)) return false;
  s.Take(sep);
  s.SkipBlanks();  // "24. 12. 2005" in some locales
  if (!s.Number(b, db) || !s.Take(sep)) return false;
  s.SkipBlanks();
  if (!s.Number(c, dc)) return false;
  s.Take('.');  // "2005. 12. 24." ends with a dot in the Hungarian locale
  if (db > 2) return false;
  if (da == 4) {
    t.year = a;
    t.month = b;
    t.day = c;
    if (dc > 2) return false;
  } else {
    if (da > 2 || (dc != 2 && dc != 4)) return false;
    t.year = FullYear(c, dc);
    if (sep == '/' && !(a > 12 && b <= 12)) {
      t.month = a;
      t.day = b;
    } else {
      t.day = a;
      t.month = b;
    }
  }
  return t.year >= 1601 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= DaysInMonth(t.year, t.month);
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// An a.m. or p.m. marker in any spelling a locale gives it (AM, am, a.m., A. M.): 1 for a.m.,
// 2 for p.m., 0 for none, -1 for some other text.
int DayHalf(std::string_view text) {
  std::string letters;
  for (const char c : text) {
    if (c == '.' || c == ' ' || c == '\t') continue;
    letters += Lower(c);
  }
  if (letters.empty()) return 0;
  if (letters == "am") return 1;
  if (letters == "pm") return 2;
  return -1;
}

// The time part: hours, minutes and optional seconds, ':' or '.' between them, with an
// a.m./p.m. marker before or after.
bool ParseTime(Scanner& s, CivilTime& t) {
  s.SkipBlanks();
  if (s.AtEnd()) return true;  // the date alone: midnight
  std::string_view before;
  {
    // A marker in front, as some locales write it.
    const std::string_view rest = s.Rest();
    std::size_t digit = 0;
    while (digit < rest.size() && !(rest[digit] >= '0' && rest[digit] <= '9')) ++digit;
    before = rest.substr(0, digit);
    for (std::size_t i = 0; i < digit; ++i) s.Take(rest[i]);
  }
  int h = 0, m = 0, sec = 0, dh = 0, dm = 0, ds = 0;
  if (!s.Number(h, dh) || dh > 2) return false;
  const char sep = s.Peek();
  if (sep != ':' && sep != '.') return false;
  s.Take(sep);
  if (!s.Number(m, dm) || dm != 2) return false;
  if (s.Take(sep)) {
    if (!s.Number(sec, ds) || ds != 2) return false;
  }
  const int front = DayHalf(before);
  const int back = DayHalf(s.Rest());
  if (front < 0 || back < 0 || (front != 0 && back != 0)) return false;
  const int half = front != 0 ? front : back;
  if (half == 0) {
    if (h > 23) return false;
  } else {
    if (h < 1 || h > 12) return false;
    h = h % 12 + (half == 2 ? 12 : 0);
  }
  if (m > 59 || sec > 59) return false;
  t.hour = h;
  t.minute = m;
  t.second = sec;
  return true;
}

}  // namespace

Seconds ToSeconds(const CivilTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

CivilTime ToCivil(Seconds when) {
  CivilTime t;
  std::int64_t days = when / 86400;
  std::int64_t rest = when % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

bool ParseLogTimestamp(std::string_view text, Seconds& when) {
  Scanner s(text);
  s.SkipBlanks();
  CivilTime t;
  if (!ParseDate(s, t) || !ParseTime(s, t)) return false;
  when = ToSeconds(t);
  return true;
}

bool ParseSinceDate(std::string_view text, Seconds& when) {
  // 2005-12-24T08:00 as well as a blank before the time.
  std::string copy(text);
  const std::size_t tee = copy.find('T');
  if (tee != std::string::npos) copy[tee] = ' ';
  return ParseLogTimestamp(copy, when);
}

namespace {
void Two(std::string& out, int v) {
  out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}
}  // namespace

std::string FormatDate(Seconds when) {
  const CivilTime t = ToCivil(when);
  std::string out = std::to_string(t.year);
  while (out.size() < 4) out.insert(out.begin(), '0');
  out += '-';
  Two(out, t.month);
  out += '-';
  Two(out, t.day);
  return out;
}

std::string FormatTime(Seconds when, char separator) {
  const CivilTime t = ToCivil(when);
  std::string out = FormatDate(when);
  out += separator;
  Two(out, t.hour);
  out += ':';
  Two(out, t.minute);
  out += ':';
  Two(out, t.second);
  return out;
}

}  // namespace zarn::report

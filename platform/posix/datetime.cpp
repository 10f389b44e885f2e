// Host stand-ins of the date and time formats. The user's formats are those of the C library's
// LC_TIME in the environment (LC_ALL, LC_TIME, LANG): D_FMT for the short date, T_FMT for the
// time. The process's global locale is left alone; a locale that is not installed reads as "C".
// A picture given by the caller follows the Windows picture letters (dd.MM.yyyy, HH:mm:ss).
#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <cstring>
#include <string>

#include "handles.h"
#include "hostpath.h"
#include "standins.h"

namespace zarn::posix {
namespace {

constexpr LCID kLocaleSystemDefault = 0x0800;
constexpr DWORD kErrorInvalidFlags = 1004;

// The environment's time locale for the length of one call.
class TimeLocale {
 public:
  TimeLocale() {
    locale_ = ::newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale_ == static_cast<locale_t>(nullptr)) {
      locale_ = ::newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }
  }
  ~TimeLocale() {
    if (locale_ != static_cast<locale_t>(nullptr)) ::freelocale(locale_);
  }
  TimeLocale(const TimeLocale&) = delete;
  TimeLocale& operator=(const TimeLocale&) = delete;

  bool ok() const { return locale_ != static_cast<locale_t>(nullptr); }
  std::string Info(nl_item item) const { return ::nl_langinfo_l(item, locale_); }
  // The locale's text in the ANSI code page.
  std::string Ansi(const std::string& text) const {
    const std::string codeset = Info(CODESET);
    return codeset == "UTF-8" ? Utf8ToAnsi(text) : text;
  }
  std::string Strftime(const std::string& format, const tm& when) const {
    if (format.empty()) return {};
    char buffer[256];
    const std::size_t n = ::strftime_l(buffer, sizeof buffer, format.c_str(), &when, locale_);
    return Ansi(std::string(buffer, n));
  }

 private:
  locale_t locale_;
};

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ValidDate(const SYSTEMTIME& t) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1) {
    return false;
  }
  const int days = kDays[t.wMonth - 1] + (t.wMonth == 2 && LeapYear(t.wYear) ? 1 : 0);
  return t.wDay <= days;
}

bool ValidTime(const SYSTEMTIME& t) {
  return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}

// Day of the week from the date itself (Sakamoto's rule), so a caller's wDayOfWeek is not
// trusted, as Windows does not trust it either.
int DayOfWeek(int y, int m, int d) {
  static const int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + kOffsets[m - 1] + d) % 7;
}

tm ToTm(const SYSTEMTIME& t) {
  tm when;
  std::memset(&when, 0, sizeof when);
  when.tm_year = t.wYear - 1900;
  when.tm_mon = t.wMonth - 1;
  when.tm_mday = t.wDay;
  when.tm_hour = t.wHour;
  when.tm_min = t.wMinute;
  when.tm_sec = t.wSecond;
  when.tm_wday = DayOfWeek(t.wYear, t.wMonth, t.wDay);
  when.tm_isdst = -1;
  return when;
}

std::string Padded(int value, std::size_t width) {
  std::string text = std::to_string(value);
  while (text.size() < width) text.insert(text.begin(), '0');
  return text;
}

// Windows picture letters: d M y g for dates, h H m s t for times; text in single quotes and
// every other character is copied as it is.
std::string FormatPicture(const std::string& picture, const SYSTEMTIME& t, bool date,
                          const TimeLocale& locale) {
  std::string out;
  for (std::size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    if (c == '\'') {
      std::size_t j = i + 1;
      for (; j < picture.size(); ++j) {
        if (picture[j] != '\'') {
          out += picture[j];
        } else if (j + 1 < picture.size() && picture[j + 1] == '\'') {
          out += '\'';
          ++j;
        } else {
          break;
        }
      }
      i = j + 1;
      continue;
    }
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    const bool dateLetter = c == 'd' || c == 'M' || c == 'y' || c == 'g';
    const bool timeLetter = c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't';
    if ((date && !dateLetter) || (!date && !timeLetter)) {
      out.append(run, c);
      i += run;
      continue;
    }
    const int hour12 = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
    const int weekday = DayOfWeek(t.wYear, t.wMonth, t.wDay);
    switch (c) {
      case 'd':
        if (run <= 2) {
          out += Padded(t.wDay, run);
        } else {
          out += locale.Ansi(
              locale.Info(static_cast<nl_item>((run == 3 ? ABDAY_1 : DAY_1) + weekday)));
        }
        break;
      case 'M':
        if (run <= 2) {
          out += Padded(t.wMonth, run);
        } else {
          out += locale.Ansi(
              locale.Info(static_cast<nl_item>((run == 3 ? ABMON_1 : MON_1) + t.wMonth - 1)));
        }
        break;
      case 'y':
        if (run <= 2) {
          out += Padded(t.wYear % 100, run);
        } else {
          out += std::to_string(t.wYear);
        }
        break;
      case 'g':
        break;  // no era in the Gregorian calendar's pictures here
      case 'h':
        out += Padded(hour12, run > 1 ? 2 : 1);
        break;
      case 'H':
        out += Padded(t.wHour, run > 1 ? 2 : 1);
        break;
      case 'm':
        out += Padded(t.wMinute, run > 1 ? 2 : 1);
        break;
      case 's':
        out += Padded(t.wSecond, run > 1 ? 2 : 1);
        break;
      case 't': {
        const std::string marker = locale.Ansi(locale.Info(t.wHour < 12 ? AM_STR : PM_STR));
        out += run == 1 ? marker.substr(0, 1) : marker;
        break;
      }
    }
    i += run;
  }
  return out;
}

// The time format without its seconds: "%S" and the separator before it go.
std::string WithoutSeconds(const std::string& format) {
  std::string out = format;
  for (const char* seconds : {"%S", "%OS"}) {
    const std::size_t at = out.find(seconds);
    if (at == std::string::npos) continue;
    std::size_t from = at;
    while (from > 0 && out[from - 1] != 'M' && out[from - 1] != ' ') --from;
    out.erase(from, at + std::strlen(seconds) - from);
  }
  // %T is %H:%M:%S, %r the 12-hour clock with seconds.
  for (std::size_t at = out.find("%T"); at != std::string::npos; at = out.find("%T")) {
    out.replace(at, 2, "%H:%M");
  }
  return out;
}

// The result rule of both calls: size 0 asks for the length with the NUL; otherwise the text
// and its NUL when they fit, else ERROR_INSUFFICIENT_BUFFER.
int CopyOut(const std::string& text, LPSTR buffer, int size) {
  const int needed = static_cast<int>(text.size()) + 1;
  if (size == 0) return needed;
  if (buffer == nullptr || needed > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return needed;
}

bool KnownLocale(LCID locale) {
  return locale == LOCALE_USER_DEFAULT || locale == kLocaleSystemDefault;
}

}  // namespace

// Offers the short date (flags 0 or DATE_SHORTDATE) and caller pictures; the host locale has
// no long-date picture.
int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR format, LPSTR buffer,
                   int size) {
  if (!KnownLocale(locale) || size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (flags != 0 && (format != nullptr || flags != DATE_SHORTDATE)) {
    SetLastError(kErrorInvalidFlags);
    return 0;
  }
  SYSTEMTIME when;
  if (date != nullptr) {
    when = *date;
  } else {
    GetLocalTime(&when);
  }
  if (!ValidDate(when)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  TimeLocale userLocale;
  if (!userLocale.ok()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string text = format != nullptr
                               ? FormatPicture(format, when, true, userLocale)
                               : userLocale.Strftime(userLocale.Info(D_FMT), ToTm(when));
  return CopyOut(text, buffer, size);
}

// Offers the time with seconds (flags 0) or without them (TIME_NOSECONDS), and caller pictures.
int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR buffer,
                   int size) {
  if (!KnownLocale(locale) || size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if ((flags & ~static_cast<DWORD>(TIME_NOSECONDS)) != 0) {
    SetLastError(kErrorInvalidFlags);
    return 0;
  }
  SYSTEMTIME when;
  if (time != nullptr) {
    when = *time;
  } else {
    GetLocalTime(&when);
  }
  if (!ValidTime(when)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  TimeLocale userLocale;
  if (!userLocale.ok()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string text;
  if (format != nullptr) {
    std::string picture = format;
    if (flags & TIME_NOSECONDS) {
      // Windows drops the seconds and the separator before them from the picture.
      const std::size_t at = picture.find('s');
      if (at != std::string::npos) {
        std::size_t from = at;
        while (from > 0 && picture[from - 1] != 'm' && picture[from - 1] != ' ') --from;
        std::size_t to = at;
        while (to < picture.size() && picture[to] == 's') ++to;
        picture.erase(from, to - from);
      }
    }
    text = FormatPicture(picture, when, false, userLocale);
  } else {
    std::string clock = userLocale.Info(T_FMT);
    if (flags & TIME_NOSECONDS) clock = WithoutSeconds(clock);
    // A time without a date part: the date fields are only there for strftime.
    SYSTEMTIME withDate = when;
    if (!ValidDate(withDate)) {
      withDate.wYear = 2000;
      withDate.wMonth = 1;
      withDate.wDay = 1;
    }
    text = userLocale.Strftime(clock, ToTm(withDate));
  }
  return CopyOut(text, buffer, size);
}

}  // namespace zarn::posix

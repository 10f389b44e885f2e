// The DateTime column under the user locales the workstations run with, and --since.
#include <gtest/gtest.h>

#include "report/timestamp.h"

namespace zarn::report {
namespace {

TEST(Timestamp, ReadsTheLocalesForms) {
  struct Case {
    const char* text;
    const char* expected;  // nullptr: not a timestamp
  };
  const Case cases[] = {
      {"24.12.2005 17:05:09", "2005-12-24 17:05:09"},
      {"24.12.2005", "2005-12-24 00:00:00"},
      {"1.2.2005 7:05:09", "2005-02-01 07:05:09"},
      {"12/24/2005 5:05:09 PM", "2005-12-24 17:05:09"},
      {"12/24/2005 05:05:09 pm", "2005-12-24 17:05:09"},
      {"12/24/2005 5:05:09 p.m.", "2005-12-24 17:05:09"},
      {"12/24/2005 12:00:01 AM", "2005-12-24 00:00:01"},
      {"12/24/2005 12:00:01 PM", "2005-12-24 12:00:01"},
      {"12/24/2005 PM 5:05:09", "2005-12-24 17:05:09"},  // marker first, as some locales
      {"12/24/2005", "2005-12-24 00:00:00"},
      {"12/24/05 17:05:09", "2005-12-24 17:05:09"},  // the host's C locale
      {"2005-12-24 17:05:09", "2005-12-24 17:05:09"},
      {"2005.12.24 17:05", "2005-12-24 17:05:00"},
      {"2005. 12. 24. 17:05:09", "2005-12-24 17:05:09"},
      {"24. 12. 2005 17:05:09", "2005-12-24 17:05:09"},
      {"24-12-2005 17:05:09", "2005-12-24 17:05:09"},
      {"24/12/2005 17:05:09", "2005-12-24 17:05:09"},  // day first: 24 is no month
      {"03/04/2005 17:05:09", "2005-03-04 17:05:09"},  // slash: month first
      {"03.04.2005 17:05:09", "2005-04-03 17:05:09"},  // dot: day first
      {"24.12.2005 17.05.09", "2005-12-24 17:05:09"},  // Finnish time
      {"29.02.2004", "2004-02-29 00:00:00"},
      {"01.01.29", "2029-01-01 00:00:00"},  // two-digit years: 1930 to 2029
      {"01.01.30", "1930-01-01 00:00:00"},
      {" 24.12.2005 17:05:09 ", "2005-12-24 17:05:09"},
      {"29.02.2005", nullptr},
      {"31.04.2005", nullptr},
      {"13/13/2005", nullptr},
      {"24.12.2005 24:00:00", nullptr},
      {"24.12.2005 17:60:00", nullptr},
      {"12/24/2005 13:05:09 PM", nullptr},
      {"12/24/2005 0:05:09 AM", nullptr},
      {"12/24/2005 5:05:09 PM PM", nullptr},
      {"24.12.2005 17:05:09 Uhr", nullptr},
      {"24.12.2005 17", nullptr},
      {"24.12.205", nullptr},
      {"24.12", nullptr},
      {"2005-12", nullptr},
      {"heute", nullptr},
      {"", nullptr},
      {"24.12/2005", nullptr},
      {"1600-12-24", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Seconds when = -1;
    const bool ok = ParseLogTimestamp(c.text, when);
    EXPECT_EQ(ok, c.expected != nullptr);
    if (ok && c.expected != nullptr) {
      EXPECT_EQ(FormatTime(when), c.expected);
    }
  }
}

TEST(Timestamp, SinceTakesIsoAndTheLogsForms) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"2005-12-24", "2005-12-24 00:00:00"},
      {"2005-12-24T08:30", "2005-12-24 08:30:00"},
      {"2005-12-24 08:30:15", "2005-12-24 08:30:15"},
      {"24.12.2005", "2005-12-24 00:00:00"},
      {"12/24/2005", "2005-12-24 00:00:00"},
      {"tomorrow", nullptr},
      {"2005-13-01", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Seconds when = -1;
    const bool ok = ParseSinceDate(c.text, when);
    EXPECT_EQ(ok, c.expected != nullptr);
    if (ok && c.expected != nullptr) {
      EXPECT_EQ(FormatTime(when), c.expected);
    }
  }
}

// Seconds order and subtract like the times: across a month, a leap day and a year's end.
TEST(Timestamp, SecondsCountAcrossMonthsAndYears) {
  struct Case {
    CivilTime a;
    CivilTime b;
    Seconds difference;
  };
  const Case cases[] = {
      {{2005, 12, 31, 23, 59, 59}, {2006, 1, 1, 0, 0, 0}, 1},
      {{2004, 2, 28, 0, 0, 0}, {2004, 3, 1, 0, 0, 0}, 2 * 86400},
      {{2005, 2, 28, 0, 0, 0}, {2005, 3, 1, 0, 0, 0}, 86400},
      {{1601, 1, 1, 0, 0, 0}, {2001, 1, 1, 0, 0, 0}, Seconds{146097} * 86400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatTime(ToSeconds(c.a)));
    EXPECT_EQ(ToSeconds(c.b) - ToSeconds(c.a), c.difference);
    const CivilTime back = ToCivil(ToSeconds(c.b));
    EXPECT_EQ(FormatTime(ToSeconds(back)), FormatTime(ToSeconds(c.b)));
    EXPECT_EQ(back.year, c.b.year);
    EXPECT_EQ(back.month, c.b.month);
    EXPECT_EQ(back.day, c.b.day);
  }
}

}  // namespace
}  // namespace zarn::report

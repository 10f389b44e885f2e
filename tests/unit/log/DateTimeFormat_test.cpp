// The date and time formats the log's timestamp is made of, through the seam: the buffer and
// size rules of the Win32 calls, Windows pictures, and on the host the user's formats from the
// environment's LC_TIME.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/win32api.h"
#include "support/TestSupport.h"

namespace zarn {
namespace {

SYSTEMTIME ChristmasEvening() {
  SYSTEMTIME t = {};
  t.wYear = 2005;
  t.wMonth = 12;
  t.wDay = 24;
  t.wDayOfWeek = 6;
  t.wHour = 17;
  t.wMinute = 5;
  t.wSecond = 9;
  return t;
}

typedef std::function<int(const SYSTEMTIME*, LPCSTR, LPSTR, int)> FormatCall;

int DateCall(const SYSTEMTIME* t, LPCSTR format, LPSTR buffer, int size) {
  return Api().GetDateFormatA(LOCALE_USER_DEFAULT, format ? 0 : DATE_SHORTDATE, t, format, buffer,
                              size);
}
int TimeCall(const SYSTEMTIME* t, LPCSTR format, LPSTR buffer, int size) {
  return Api().GetTimeFormatA(LOCALE_USER_DEFAULT, 0, t, format, buffer, size);
}

TEST(DateTimeFormat, PicturesGiveTheSameTextOnBothBuilds) {
  struct Case {
    const char* name;
    bool date;
    const char* picture;
    const char* text;
  };
  const Case cases[] = {
      {"German short date", true, "dd.MM.yyyy", "24.12.2005"},
      {"short numbers", true, "d.M.yy", "24.12.05"},
      {"quoted text and other characters", true, "'Heute:' yyyy-MM-dd", "Heute: 2005-12-24"},
      {"time letters are plain text in a date", true, "dd hh", "24 hh"},
      {"24-hour time", false, "HH:mm:ss", "17:05:09"},
      {"12-hour time without padding", false, "h:m:s", "5:5:9"},
      {"date letters are plain text in a time", false, "HH 'Uhr' dd", "17 Uhr dd"},
  };
  const SYSTEMTIME t = ChristmasEvening();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[64];
    const int n = (c.date ? DateCall : TimeCall)(&t, c.picture, buffer, sizeof buffer);
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.text)) + 1);
    EXPECT_STREQ(buffer, c.text);
  }
}

// The size rules: 0 asks for the length with the NUL; a buffer of exactly that size takes the
// text; one byte less fails with ERROR_INSUFFICIENT_BUFFER. Bytes after the NUL stay untouched.
TEST(DateTimeFormat, BufferSizesFollowTheWin32Rules) {
  struct Case {
    const char* name;
    bool date;
    const char* picture;  // nullptr: the user's own format
  };
  const Case cases[] = {
      {"user's short date", true, nullptr},
      {"user's time", false, nullptr},
      {"date picture", true, "dd.MM.yyyy"},
      {"time picture", false, "HH:mm:ss"},
  };
  const SYSTEMTIME t = ChristmasEvening();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FormatCall call = c.date ? DateCall : TimeCall;
    const int needed = call(&t, c.picture, nullptr, 0);
    ASSERT_GT(needed, 1);
    ASSERT_LT(needed, 60);

    char exact[64];
    std::memset(exact, '#', sizeof exact);
    EXPECT_EQ(call(&t, c.picture, exact, needed), needed);
    EXPECT_EQ(exact[needed - 1], '\0');
    EXPECT_EQ(static_cast<int>(std::strlen(exact)), needed - 1);
    EXPECT_EQ(exact[needed], '#');

    char under[64];
    std::memset(under, '#', sizeof under);
    EXPECT_EQ(call(&t, c.picture, under, needed - 1), 0);
    EXPECT_EQ(Api().GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  }
}

TEST(DateTimeFormat, InvalidDatesAndTimesAreRefused) {
  struct Case {
    const char* name;
    bool date;
    WORD month;
    WORD day;
    WORD hour;
  };
  const Case cases[] = {
      {"month 13", true, 13, 1, 0},
      {"month 0", true, 0, 1, 0},
      {"30 February", true, 2, 30, 0},
      {"hour 24", false, 1, 1, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SYSTEMTIME t = ChristmasEvening();
    t.wMonth = c.month;
    t.wDay = c.day;
    t.wHour = c.hour;
    char buffer[64];
    EXPECT_EQ((c.date ? DateCall : TimeCall)(&t, nullptr, buffer, sizeof buffer), 0);
    EXPECT_EQ(Api().GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

// The user's formats on the host come from LC_TIME of the environment at the time of the call.
// The Windows build reads the user locale of the Windows account (under Wine: the Unix locale
// Wine was started with), which the test cannot change: there it checks what every short date
// and time shows, the day, month and year, minutes and seconds.
TEST(DateTimeFormat, UsersFormatsShowTheWholeDateAndTime) {
  struct Case {
    const char* name;
    const char* lcAll;
    const char* lcTime;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {"C locale", "C", "", "12/24/05", "17:05:09"},
      {"LC_TIME alone", "", "C.UTF-8", "12/24/05", "17:05:09"},
      {"a locale that is not installed reads as C", "xx_XX.UTF-8", "", "12/24/05", "17:05:09"},
  };
  const char* oldAll = std::getenv("LC_ALL");
  const std::string savedAll = oldAll ? oldAll : "";
  const char* oldTime = std::getenv("LC_TIME");
  const std::string savedTime = oldTime ? oldTime : "";
  const SYSTEMTIME t = ChristmasEvening();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SetEnv("LC_ALL", c.lcAll);
    test::SetEnv("LC_TIME", c.lcTime);
    char date[64];
    char time[64];
    EXPECT_GT(DateCall(&t, nullptr, date, sizeof date), 0);
    EXPECT_GT(TimeCall(&t, nullptr, time, sizeof time), 0);
    if (test::IsWindowsBuild()) {
      const std::string d = date;
      const std::string h = time;
      EXPECT_NE(d.find("24"), std::string::npos) << d;
      EXPECT_NE(d.find("12"), std::string::npos) << d;
      EXPECT_NE(d.find("05"), std::string::npos) << d;
      EXPECT_NE(h.find("05"), std::string::npos) << h;
      EXPECT_NE(h.find("09"), std::string::npos) << h;
    } else {
      EXPECT_STREQ(date, c.date);
      EXPECT_STREQ(time, c.time);
    }
  }
  test::SetEnv("LC_ALL", savedAll);
  test::SetEnv("LC_TIME", savedTime);
}

}  // namespace
}  // namespace zarn

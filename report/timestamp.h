// The DateTime column of the logs as the workstations write it: each under its own user
// locale (24.12.2005 17:05:09, 12/24/2005 5:05:09 PM, 2005-12-24 17:05:09, the host's
// 12/24/05 17:05:09), the date alone at midnight. Read into seconds since 0001-01-01, local
// time of the workstation, which is all the logs know.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zarn::report {

// Seconds since 0001-01-01 00:00:00; orders and subtracts like the times it stands for.
using Seconds = std::int64_t;

struct CivilTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// False when the text is no date (with or without a time) in any of the forms above.
bool ParseLogTimestamp(std::string_view text, Seconds& when);

// A --since argument: 2005-12-24, or a date the logs could hold, optionally with a time.
bool ParseSinceDate(std::string_view text, Seconds& when);

Seconds ToSeconds(const CivilTime& t);
CivilTime ToCivil(Seconds when);

// 2005-12-24 17:05:09, or with 'T' between date and time for JSON.
std::string FormatTime(Seconds when, char separator = ' ');
// 2005-12-24
std::string FormatDate(Seconds when);

}  // namespace zarn::report

// Profile (INI) access. Every setting the program reads goes through ReadIniString; the one
// value it writes back (the client version) goes through WriteIniString. Nothing is cached.
#pragma once

#include <string>

namespace zarn {

// The value of key in [section] of file, trimmed of blanks and cut to 299 characters; the empty
// text when the file, section or key is missing.
std::string ReadIniString(const std::string& file, const std::string& section,
                          const std::string& key);

// Creates or replaces one key. The outcome is not examined.
void WriteIniString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value);

// The one rule for a switch read from the program's files: on for "-1", "true" or "on" in any
// case, off for anything else ("1" and "yes" among it).
bool IsSwitchOn(const std::string& value);

}  // namespace zarn

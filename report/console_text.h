// Texts of the logs for the console. The logs are written by the workstations, so a computer name
// or a description may hold terminal control sequences (a title set, a line erased or forged):
// every control character is printed as a visible escape instead.
#pragma once

#include <string>
#include <string_view>

namespace zarn::report {

// The UTF-8 text with each C0 control character, DEL and each C1 control character (U+0080 to
// U+009F) written as \x and two lower-case hex digits (ESC as \x1b). Everything else, backslashes
// included, stays as it is: a path reads as a path, and a written "\x1b" is no control.
std::string EscapeControls(std::string_view utf8);

// A log text (ANSI) and a command-line text (the platform's own) for the console, escaped.
std::string AnsiToConsole(const std::string& ansi);
std::string NativeToConsole(const std::string& native);

}  // namespace zarn::report

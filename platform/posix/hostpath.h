// Host stand-ins: how a Windows path of the program reaches the file system. "\" is the
// separator, existing components are found without regard to case (an exact match first),
// and names cross as UTF-8 converted from Windows-1252 and back.
#pragma once

#include <string>

namespace zarn::posix {

// Windows-1252 text to UTF-8 and back; a character that 1252 lacks becomes "?".
std::string AnsiToUtf8(const std::string& ansi);
// *lossy, when given, tells whether a character had to become "?".
std::string Utf8ToAnsi(const std::string& utf8, bool* lossy = nullptr);

// Lower and upper case of one Windows-1252 byte.
unsigned char LowerAnsiChar(unsigned char c);
unsigned char UpperAnsiChar(unsigned char c);

// The host path of a program path with every component as written: "\" turned into "/", the
// name in UTF-8. What ToHostPath gives whenever the path exists as written.
std::string HostPathAsWritten(std::string windowsPath);

// The host path of a program path. Components that exist are taken with the case they have on
// disk; the first one that does not exist, and all after it, are kept as written.
std::string ToHostPath(const std::string& windowsPath);

// Name matching of the directory listing: "*" any run, "?" one character, without regard to case.
bool WildcardMatch(const std::string& pattern, const std::string& name);

}  // namespace zarn::posix

#include "report/console_text.h"

#include <cstdio>

#include "platform/report_io.h"

namespace zarn::report {
namespace {

void AppendEscape(std::string& out, unsigned code) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02x", code);
  out += escape;
}

}  // namespace

std::string EscapeControls(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 || c == 0x7F) {
      AppendEscape(out, c);
    } else if (c == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      // U+0080 to U+009F in UTF-8: C2 followed by the code's own byte.
      AppendEscape(out, static_cast<unsigned char>(utf8[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string AnsiToConsole(const std::string& ansi) {
  return Utf8ToConsole(EscapeControls(AnsiToUtf8(ansi)));
}

std::string NativeToConsole(const std::string& native) {
  return Utf8ToConsole(EscapeControls(NativeToUtf8(native)));
}

}  // namespace zarn::report

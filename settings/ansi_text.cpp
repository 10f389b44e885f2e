#include "settings/ansi_text.h"

#include "platform/win32api.h"

namespace zarn {
namespace {

// ASCII letters change case the same way in every ANSI code page (the system's case mapping
// follows file-system rules, not a locale's, so there is no Turkish dotless i): plain ASCII text
// is mapped here. Only other text needs the code page's own mapping, whose library (user32) a
// run with nothing to do then never loads.
bool IsAscii(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string lowerAnsi(std::string text) {
  if (IsAscii(text)) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  } else {
    Api().CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
  }
  return text;
}

std::string upperAnsi(std::string text) {
  if (IsAscii(text)) {
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  } else {
    Api().CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
  }
  return text;
}

}  // namespace zarn

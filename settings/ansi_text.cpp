#include "settings/ansi_text.h"

#include "platform/win32api.h"

namespace zarn {

std::string lowerAnsi(std::string text) {
  if (!text.empty()) Api().CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

std::string upperAnsi(std::string text) {
  if (!text.empty()) Api().CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

}  // namespace zarn

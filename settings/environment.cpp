#include "settings/environment.h"

#include <cstring>

#include "platform/win32api.h"
#include "settings/ansi_text.h"

namespace zarn {

std::string GetEnvValue(const std::string& name) {
  if (name.empty()) return {};
  const std::string wanted = lowerAnsi(name) + "=";
  std::string result;
  LPCH block = Api().GetEnvironmentStringsA();
  if (block == nullptr) return {};
  for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
    const std::string text = entry;
    // The walk does not stop at a match: the last one in environment order wins.
    if (lowerAnsi(text.substr(0, wanted.size())) == wanted) result = text.substr(wanted.size());
  }
  Api().FreeEnvironmentStringsA(block);
  return result;
}

}  // namespace zarn

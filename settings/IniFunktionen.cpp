#include "settings/IniFunktionen.h"

#include <cstring>

#include "platform/win32api.h"

namespace zarn {
namespace {

// 300 characters: at most 299 of a value arrive, the system ends them with a NUL inside.
constexpr DWORD kReadBufferSize = 300;

std::string TrimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string ReadIniString(std::string file, std::string section, std::string key) {
  char buffer[kReadBufferSize];
  std::memset(buffer, ' ', sizeof buffer);
  // The returned count is not used: the first NUL alone decides the length.
  Api().GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer, kReadBufferSize,
                                 file.c_str());
  const void* nul = std::memchr(buffer, '\0', sizeof buffer);
  const std::size_t length =
      nul != nullptr ? static_cast<const char*>(nul) - buffer : sizeof buffer;
  return TrimBlanks(std::string(buffer, length));
}

void WriteIniString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value) {
  // A failed write is not noticed: the client then stays pending and runs again next start.
  Api().WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str());
}

}  // namespace zarn

// Host stand-ins of the text conversions between a code page and UTF-16. CP_ACP is
// Windows-1252, the code page the host build holds its text in (see hostpath.h); CP_UTF8 is
// UTF-8. A character the target lacks becomes "?" (or the default character asked for).
#include <cstdint>
#include <cstring>
#include <string>

#include "handles.h"
#include "hostpath.h"
#include "platform/utf8.h"
#include "standins.h"

namespace zarn::posix {
namespace {

// UTF-8 to UTF-16; a malformed byte becomes U+FFFD, as Windows does.
std::u16string Utf8ToUtf16(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int extra = c < 0x80             ? 0
                      : (c & 0xE0) == 0xC0 ? 1
                      : (c & 0xF0) == 0xE0 ? 2
                      : (c & 0xF8) == 0xF0 ? 3
                                           : -1;
    std::uint32_t cp = 0xFFFD;
    std::size_t used = 1;
    if (extra == 0) {
      cp = c;
    } else if (extra > 0 && i + extra < s.size()) {
      std::uint32_t v = c & (0x3F >> extra);
      bool ok = true;
      for (int k = 1; k <= extra && ok; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        ok = (cc & 0xC0) == 0x80;
        v = (v << 6) | (cc & 0x3F);
      }
      if (ok) {
        cp = v;
        used = static_cast<std::size_t>(extra) + 1;
      }
    }
    i += used;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 | (cp >> 10));
      out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(const char16_t* wide, std::size_t n) {
  std::string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t cp = wide[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

bool KnownCodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_UTF8; }

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, LPCCH text, int length, LPWSTR wide, int wideLength) {
  if (text == nullptr || length == 0 || length < -1 || wideLength < 0 || !KnownCodePage(codePage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A length of -1 takes the text up to and with its NUL.
  const std::string bytes(text,
                          length == -1 ? std::strlen(text) + 1 : static_cast<std::size_t>(length));
  const std::u16string out = Utf8ToUtf16(codePage == CP_UTF8 ? bytes : AnsiToUtf8(bytes));
  if (wideLength == 0) return static_cast<int>(out.size());
  if (wide == nullptr || out.size() > static_cast<std::size_t>(wideLength)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(wide, out.data(), out.size() * sizeof(char16_t));
  return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int wideLength, LPSTR text, int length,
                        LPCCH defaultChar, LPBOOL usedDefault) {
  if (wide == nullptr || wideLength == 0 || wideLength < -1 || length < 0 ||
      !KnownCodePage(codePage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t n = 0;
  if (wideLength == -1) {
    while (wide[n] != 0) ++n;
    ++n;
  } else {
    n = static_cast<std::size_t>(wideLength);
  }
  std::string out = Utf16ToUtf8(wide, n);
  bool lossy = false;
  if (codePage == CP_ACP) {
    out = Utf8ToAnsi(out, &lossy);
    if (lossy && defaultChar != nullptr && *defaultChar != '?') {
      // Utf8ToAnsi marks what it could not keep with "?"; another default is put in its place
      // by converting character by character.
      std::string again;
      for (std::size_t i = 0; i < n; ++i) {
        bool one = false;
        const std::string c = Utf8ToAnsi(Utf16ToUtf8(wide + i, 1), &one);
        again += one ? std::string(1, *defaultChar) : c;
      }
      out = again;
    }
  }
  if (usedDefault != nullptr) *usedDefault = lossy ? TRUE : FALSE;
  if (length == 0) return static_cast<int>(out.size());
  if (text == nullptr || out.size() > static_cast<std::size_t>(length)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(text, out.data(), out.size());
  return static_cast<int>(out.size());
}

}  // namespace zarn::posix

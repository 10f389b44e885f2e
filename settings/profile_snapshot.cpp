#include "settings/profile_snapshot.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/scoped_handle.h"
#include "platform/win32api.h"

namespace zarn {
namespace {

// ReadIniString's buffer holds 300 characters with the NUL: at most 299 of a value arrive.
constexpr std::size_t kMaxValue = 299;
// The first read's size, on the stack: a profile file nearly always fits, so it takes one
// ReadFile and one copy of its size.
constexpr DWORD kFirstRead = 16 * 1024;

// Text between two code pages through UTF-16, as the profile call converts for a UTF-16 file.
std::string Convert(const std::string& text, UINT from, UINT to) {
  if (text.empty()) return text;
  const int wideLength =
      Api().MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (wideLength <= 0) return std::string();
  std::vector<WCHAR> wide(static_cast<std::size_t>(wideLength));
  Api().MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                            wideLength);
  const int length =
      Api().WideCharToMultiByte(to, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string out(static_cast<std::size_t>(length), '\0');
  Api().WideCharToMultiByte(to, 0, wide.data(), wideLength, &out[0], length, nullptr, nullptr);
  return out;
}

std::string AnsiToUtf8(const std::string& text) { return Convert(text, CP_ACP, CP_UTF8); }
std::string Utf8ToAnsi(const std::string& text) { return Convert(text, CP_UTF8, CP_ACP); }

// What ReadIniString makes of a value the call hands out: cut to the buffer, taken up to the
// first NUL, blanks (spaces only) trimmed.
std::string AsRead(std::string_view value) {
  value = value.substr(0, kMaxValue);
  value = value.substr(0, value.find('\0'));
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  return std::string(value);
}

// The whole file through the seam, or false when it cannot be opened or read. At most limit + 1
// bytes are read: a caller with a bound sees that the file passed it.
bool ReadWholeFile(const std::string& file, std::string* bytes,
                   std::size_t limit = static_cast<std::size_t>(-1)) {
  // Others may read, write, rename and delete meanwhile: a workstation reading must never stop
  // the administrator from saving the file.
  ScopedHandle handle(Api().CreateFileA(file.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) return false;
  // ReadFile gives less than asked for a file only at its end: no second call to find it.
  char first[kFirstRead];
  DWORD got = 0;
  if (!Api().ReadFile(handle.get(), first, kFirstRead, &got, nullptr)) return false;
  bytes->assign(first, got);
  // A larger file goes on in growing steps.
  for (DWORD chunk = kFirstRead;
       got == chunk && chunk < (DWORD{1} << 30) && bytes->size() <= limit;) {
    chunk *= 2;
    if (limit - bytes->size() < chunk) chunk = static_cast<DWORD>(limit - bytes->size() + 1);
    const std::size_t used = bytes->size();
    bytes->resize(used + chunk);
    got = 0;
    if (!Api().ReadFile(handle.get(), &(*bytes)[used], chunk, &got, nullptr)) return false;
    bytes->resize(used + got);
  }
  return true;
}

}  // namespace

ProfileSnapshot::ProfileSnapshot() : ProfileSnapshot(false, std::string()) {}

ProfileSnapshot ProfileSnapshot::ReadKeepingBytes(const std::string& file, std::size_t maxBytes) {
  std::string bytes;
  if (file.empty() || !ReadWholeFile(file, &bytes, maxBytes)) return ProfileSnapshot();
  if (bytes.size() > maxBytes) {
    // Nothing of a file past its bound counts: it reads as a missing file would.
    ProfileSnapshot tooLarge;
    tooLarge.tooLarge_ = true;
    return tooLarge;
  }
  auto kept = std::make_shared<const std::string>(bytes);
  ProfileSnapshot snapshot(true, std::move(bytes));
  snapshot.bytes_ = std::move(kept);
  return snapshot;
}

ProfileSnapshot::ProfileSnapshot(bool found, std::string bytes)
    : found_(found), bytes_(std::make_shared<const std::string>()) {
  profile::Decoded decoded = profile::DecodeFile(std::move(bytes));
  utf16_ = decoded.utf16;
  document_ = std::make_shared<const profile::Document>(std::move(decoded.text));
}

ProfileSnapshot ProfileSnapshot::Read(const std::string& file) {
  std::string bytes;
  // A file name that is empty opens nothing, and the profile call reads it as empty too.
  if (file.empty() || !ReadWholeFile(file, &bytes)) return ProfileSnapshot();
  return ProfileSnapshot(true, std::move(bytes));
}

ProfileSnapshot ProfileSnapshot::FromBytes(std::string bytes) {
  return ProfileSnapshot(true, std::move(bytes));
}

std::string ProfileSnapshot::Get(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
  std::string value;
  const bool found = utf16_ ? document_->FindValue(AnsiToUtf8(section), AnsiToUtf8(key), &value)
                            : document_->FindValue(section, key, &value);
  if (!found) {
    // The default loses its trailing blanks and a pair of quotes, as a value does.
    std::string_view def = fallback;
    while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
    return AsRead(profile::Unquote(def));
  }
  const std::string_view unquoted = profile::Unquote(value);
  if (!utf16_) return AsRead(unquoted);
  return AsRead(Utf8ToAnsi(std::string(unquoted)));
}

}  // namespace zarn

#include "system/font_registration.h"

#include <vector>

#include "platform/scoped_handle.h"
#include "platform/win32api.h"
#include "settings/ansi_text.h"
#include "system/fonts.h"
#include "system/font_name_table.h"

namespace zarn {

const char kFontListKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

namespace {

// Larger than any font a workstation installs (the big CJK collections are some 30 MB); a larger
// file is not read.
constexpr DWORD kMaxFontFileBytes = 128u * 1024 * 1024;
// Per window of the broadcast; a hung window is skipped at once (SMTO_ABORTIFHUNG), so only a
// slow one costs this much.
constexpr UINT kFontChangeTimeoutMs = 1000;
// Value names are at most 16 383 characters.
constexpr DWORD kMaxValueName = 16384;

bool ReadWholeFile(const std::string& file, std::vector<unsigned char>* bytes) {
  ScopedHandle handle(Api().CreateFileA(file.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) return false;
  bytes->clear();
  unsigned char chunk[65536];
  for (;;) {
    DWORD read = 0;
    if (!Api().ReadFile(handle.get(), chunk, sizeof chunk, &read, nullptr)) return false;
    if (read == 0) return true;
    if (bytes->size() + read > kMaxFontFileBytes) return false;
    bytes->insert(bytes->end(), chunk, chunk + read);
  }
}

std::string ToAnsi(const std::u16string& text) {
  const std::vector<WCHAR> wide(text.begin(), text.end());
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  const int needed =
      Api().WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::string out(static_cast<std::size_t>(needed), '\0');
  const int written =
      Api().WideCharToMultiByte(CP_ACP, 0, wide.data(), size, &out[0], needed, nullptr, nullptr);
  out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return out;
}

std::string FileNameOfPath(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class KeyOwner {
 public:
  KeyOwner() = default;
  ~KeyOwner() {
    if (key_ != nullptr) Api().RegCloseKey(key_);
  }
  KeyOwner(const KeyOwner&) = delete;
  KeyOwner& operator=(const KeyOwner&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// A value names the file by its file name, as the list does for the Fonts folder, or by its
// whole path.
bool NamesFile(const std::string& data, const std::string& fileName, const std::string& path) {
  const std::string value = lowerAnsi(data);
  return value == lowerAnsi(fileName) || value == lowerAnsi(path);
}

}  // namespace

std::string FontListValueName(const std::string& fontFile) {
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(fontFile, &bytes)) return std::string();
  FontFileNames names;
  if (!ReadFontFileNames(bytes.data(), bytes.size(), &names)) return std::string();
  return ToAnsi(FontListName(names));
}

bool ListFont(const std::string& fontFile, const std::string& valueName) {
  if (valueName.empty()) return false;
  const std::string fileName = FileNameOfPath(fontFile);
  KeyOwner key;
  if (Api().RegCreateKeyExA(HKEY_LOCAL_MACHINE, kFontListKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key.out(),
                            nullptr) != ERROR_SUCCESS) {
    return false;
  }
  std::vector<char> name(kMaxValueName);
  std::vector<BYTE> data(1024);
  for (DWORD index = 0;;) {
    DWORD nameSize = kMaxValueName;
    DWORD dataSize = static_cast<DWORD>(data.size());
    DWORD type = 0;
    const LONG rc = Api().RegEnumValueA(key.get(), index, name.data(), &nameSize, nullptr, &type,
                                        data.data(), &dataSize);
    if (rc == ERROR_MORE_DATA && dataSize > data.size() && dataSize <= 65536) {
      data.resize(dataSize);  // the same value again with room for its data
      continue;
    }
    // The end of the list, or a value that cannot be read at all: go on without it.
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) break;
    ++index;
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
    std::string text(reinterpret_cast<const char*>(data.data()), dataSize);
    text = text.substr(0, text.find('\0'));
    // Listed already, under this name or another: not listed twice.
    if (NamesFile(text, fileName, fontFile)) return true;
  }
  return Api().RegSetValueExA(key.get(), valueName.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(fileName.c_str()),
                              static_cast<DWORD>(fileName.size() + 1)) == ERROR_SUCCESS;
}

bool InstallFont(const std::string& fontFile) {
  const bool added = AddFontFile(fontFile) != 0;
  // Only a file the system takes for a font is listed, so the list never names a broken file.
  const bool listed = added && ListFont(fontFile, FontListValueName(fontFile));
  if (added) {
    DWORD_PTR answer = 0;
    // Telling the other programs is a courtesy: its outcome changes nothing of the result.
    Api().SendMessageTimeoutA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG,
                              kFontChangeTimeoutMs, &answer);
  }
  return added && listed;
}

}  // namespace zarn

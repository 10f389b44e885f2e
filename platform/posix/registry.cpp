// Host stand-ins of the registry calls, the message to all windows and the code-page call.
//
// The host has no registry. It keeps one key, the list of installed fonts
// (HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts), as a fontconfig
// configuration file of the program's own in fontconfig's conf.d folder (the first folder of
// FONTCONFIG_PATH when that is set, else /etc/fonts): 90-zarnupdate-fonts.conf. Every program
// that uses fontconfig reads it at its start, so a listed font is there for every new process,
// which is what the key promises on Windows. The file keeps each value (name and file) in a
// comment line, and for fontconfig names the folders of the listed files and lets, in the
// Windows directory's Fonts folder, only the listed files through. Any other key is refused.
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "handles.h"
#include "hostpath.h"
#include "leftovers.h"
#include "standins.h"

namespace zarn::posix {
namespace {

constexpr char kFontsKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
constexpr char kListFile[] = "90-zarnupdate-fonts.conf";
constexpr char kValueStart[] = "  <!-- value ";
constexpr char kValueEnd[] = " -->";

class FontsKeyHandle : public HostHandle {
 public:
  explicit FontsKeyHandle(REGSAM access) : access_(access) {}
  REGSAM access() const { return access_; }

 private:
  REGSAM access_;
};

struct Value {
  std::string name;  // ANSI, as the calls take it
  std::string data;
};

std::string ConfigFolder() {
  const char* path = std::getenv("FONTCONFIG_PATH");
  std::string folder = path != nullptr ? path : "";
  folder = folder.substr(0, folder.find(':'));
  if (folder.empty()) folder = "/etc/fonts";
  return folder + "/conf.d";
}

// Inside a comment: "%", "-", "<", ">", "&", the blank and control bytes as %XX, so that neither
// "--" nor the end of the comment can appear, and the blank parts name from file.
std::string Escape(const std::string& utf8) {
  std::string out;
  for (unsigned char c : utf8) {
    if (c <= ' ' || c == 0x7F || c == '%' || c == '-' || c == '<' || c == '>' || c == '&') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool Unescape(const std::string& text, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const std::string hex = text.substr(i + 1, 2);
    char* end = nullptr;
    const long value = std::strtol(hex.c_str(), &end, 16);
    if (hex.size() != 2 || end != hex.c_str() + 2) return false;
    *out += static_cast<char>(value);
    i += 2;
  }
  return true;
}

std::string XmlText(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAnsiChar(static_cast<unsigned char>(a[i])) !=
        LowerAnsiChar(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The values in file order; a missing file is an empty key. Lines of any other form are
// fontconfig's and are written anew from the values.
std::vector<Value> ReadValues() {
  std::vector<Value> values;
  const std::string file = ConfigFolder() + "/" + kListFile;
  FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return values;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
  std::fclose(in);
  const std::string start = kValueStart;
  const std::string end = kValueEnd;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t eol = text.find('\n', from);
    if (eol == std::string::npos) eol = text.size();
    const std::string line = text.substr(from, eol - from);
    from = eol + 1;
    if (line.size() < start.size() + end.size() || line.compare(0, start.size(), start) != 0 ||
        line.compare(line.size() - end.size(), end.size(), end) != 0) {
      continue;
    }
    const std::string body = line.substr(start.size(), line.size() - start.size() - end.size());
    const std::size_t blank = body.find(' ');
    Value value;
    if (blank == std::string::npos || !Unescape(body.substr(0, blank), &value.name) ||
        !Unescape(body.substr(blank + 1), &value.data)) {
      continue;
    }
    value.name = Utf8ToAnsi(value.name);
    value.data = Utf8ToAnsi(value.data);
    values.push_back(std::move(value));
  }
  return values;
}

std::string FontsFolder() {
  char dir[MAX_PATH];
  const UINT n = GetWindowsDirectoryA(dir, MAX_PATH);
  return ToHostPath(std::string(dir, n < MAX_PATH ? n : 0) + "\\Fonts");
}

std::string ConfigText(const std::vector<Value>& values) {
  const std::string fonts = FontsFolder();
  std::string text =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
      "<!-- The fonts that ZarnUpdate installed, written by the program itself. Each value line\n"
      "     keeps the name and the file of one font; the elements make fontconfig load it. -->\n"
      "<fontconfig>\n";
  std::vector<std::string> files;
  std::set<std::string> folders;
  for (const Value& v : values) {
    text += kValueStart + Escape(AnsiToUtf8(v.name)) + " " + Escape(AnsiToUtf8(v.data)) +
            kValueEnd + "\n";
    // A bare file name lies in the Fonts folder, as on Windows.
    const bool bare = v.data.find_first_of("\\/") == std::string::npos;
    const std::string file = bare ? fonts + "/" + AnsiToUtf8(v.data) : ToHostPath(v.data);
    files.push_back(file);
    folders.insert(file.substr(0, file.rfind('/')));
  }
  for (const std::string& folder : folders) text += "  <dir>" + XmlText(folder) + "</dir>\n";
  if (!files.empty()) {
    // Fontconfig's globs know "*" and "?" only; a file name holding one lets through at most
    // more files of the program's own folder.
    text += "  <selectfont>\n    <rejectfont><glob>" + XmlText(fonts) +
            "/*</glob></rejectfont>\n    <acceptfont>\n";
    for (const std::string& file : files) text += "      <glob>" + XmlText(file) + "</glob>\n";
    text += "    </acceptfont>\n  </selectfont>\n";
  }
  text += "</fontconfig>\n";
  return text;
}

// Temporary file beside the list, written, flushed and renamed into place.
LONG WriteValues(const std::vector<Value>& values) {
  const std::string folder = ConfigFolder();
  const std::string target = folder + "/" + kListFile;
  SweepLeftovers(folder);
  const std::string text = ConfigText(values);
  static unsigned counter = 0;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + "/." + kListFile + "." + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return errno == EACCES || errno == EROFS ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
  HoldWhileWriting(fd);
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
            ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

// Two runs that change the list at once take turns: a lock on the folder.
class FolderLock {
 public:
  FolderLock() : fd_(::open(ConfigFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

bool MakeFolders(const std::string& path) {
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string prefix = path.substr(0, at);
    if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) return true;
  }
}

}  // namespace

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access,
                     LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
  if (result == nullptr || subKey == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (key != HKEY_LOCAL_MACHINE || ::strcasecmp(subKey, kFontsKey) != 0) {
    return ERROR_ACCESS_DENIED;
  }
  if ((access & KEY_SET_VALUE) != 0 && !MakeFolders(ConfigFolder())) return ERROR_ACCESS_DENIED;
  if (disposition != nullptr) *disposition = 2;  // REG_OPENED_EXISTING_KEY
  *result = new FontsKeyHandle(access);
  return ERROR_SUCCESS;
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize) {
  auto* handle = dynamic_cast<FontsKeyHandle*>(FromHandle(key));
  if (handle == nullptr) return ERROR_INVALID_HANDLE;
  if (name == nullptr || nameSize == nullptr || (data != nullptr && dataSize == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  const std::vector<Value> values = ReadValues();
  if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = values[index];
  // The name's size counts no NUL on return, the data's does (a REG_SZ keeps its NUL).
  if (v.name.size() + 1 > *nameSize) return ERROR_MORE_DATA;
  std::memcpy(name, v.name.c_str(), v.name.size() + 1);
  *nameSize = static_cast<DWORD>(v.name.size());
  if (type != nullptr) *type = REG_SZ;
  if (dataSize != nullptr) {
    const DWORD need = static_cast<DWORD>(v.data.size() + 1);
    if (data != nullptr && need > *dataSize) {
      *dataSize = need;
      return ERROR_MORE_DATA;
    }
    if (data != nullptr) std::memcpy(data, v.data.c_str(), need);
    *dataSize = need;
  }
  return ERROR_SUCCESS;
}

// Text values only: the list holds file names.
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  auto* handle = dynamic_cast<FontsKeyHandle*>(FromHandle(key));
  if (handle == nullptr) return ERROR_INVALID_HANDLE;
  if ((handle->access() & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || (data == nullptr && size > 0)) {
    return ERROR_INVALID_PARAMETER;
  }
  Value value{name != nullptr ? name : "", ""};
  value.data.assign(reinterpret_cast<const char*>(data), size);
  value.data = value.data.substr(0, value.data.find('\0'));

  FolderLock lock;
  std::vector<Value> values = ReadValues();
  bool replaced = false;
  for (Value& v : values) {
    if (SameName(v.name, value.name)) {
      v.data = value.data;
      replaced = true;
    }
  }
  if (!replaced) values.push_back(value);
  return WriteValues(values);
}

LONG RegCloseKey(HKEY key) {
  auto* handle = dynamic_cast<FontsKeyHandle*>(FromHandle(key));
  if (handle == nullptr) return ERROR_INVALID_HANDLE;
  delete handle;
  return ERROR_SUCCESS;
}

// No other program's windows to tell here: fontconfig's programs see a changed configuration
// when they check it (FcConfigUptoDate) or at their next start. Answers as a broadcast that
// reached everyone.
LRESULT SendMessageTimeoutA(HWND, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR result) {
  if (result != nullptr) *result = 0;
  return 1;
}


}  // namespace zarn::posix

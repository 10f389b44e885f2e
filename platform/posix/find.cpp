// Host stand-ins of the directory listing. Entries come in the order the file system lists them;
// a name starting with "." (but "." and ".." themselves) carries the hidden attribute, a file
// without write permission the read-only one.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "handles.h"
#include "hostpath.h"
#include "standins.h"

namespace zarn::posix {
namespace {

class FindHandle : public HostHandle {
 public:
  std::vector<WIN32_FIND_DATAA> entries;
  std::size_t next = 0;
};

bool Fill(const std::string& hostPath, const std::string& ansiName, WIN32_FIND_DATAA* data) {
  struct stat st;
  if (::stat(hostPath.c_str(), &st) != 0) return false;
  std::memset(data, 0, sizeof *data);
  DWORD attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (ansiName.size() > 1 && ansiName[0] == '.' && ansiName != "..") {
    attributes |= FILE_ATTRIBUTE_HIDDEN;
  }
  if ((st.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  if (attributes == 0) attributes = FILE_ATTRIBUTE_ARCHIVE;
  data->dwFileAttributes = attributes;
  const unsigned long long size = static_cast<unsigned long long>(st.st_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  std::strncpy(data->cFileName, ansiName.c_str(), MAX_PATH - 1);
  return true;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  const std::string full = pattern != nullptr ? pattern : "";
  const std::size_t cut = full.find_last_of("\\/");
  const std::string dirPart = cut == std::string::npos ? "" : full.substr(0, cut);
  const std::string namePattern = cut == std::string::npos ? full : full.substr(cut + 1);
  if (namePattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string hostDir =
      cut == std::string::npos ? "." : ToHostPath(dirPart.empty() ? "/" : dirPart);

  auto handle = new FindHandle;
  if (namePattern.find_first_of("*?") == std::string::npos) {
    // A plain name: one lookup instead of a walk through the folder.
    const std::string hostPath = ToHostPath(full);
    WIN32_FIND_DATAA entry;
    const std::size_t slash = hostPath.find_last_of('/');
    const std::string onDisk =
        Utf8ToAnsi(slash == std::string::npos ? hostPath : hostPath.substr(slash + 1));
    if (WildcardMatch(namePattern, onDisk) && Fill(hostPath, onDisk, &entry)) {
      handle->entries.push_back(entry);
    }
  } else {
    DIR* dir = ::opendir(hostDir.c_str());
    if (dir == nullptr) {
      delete handle;
      SetLastError(ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    while (dirent* e = ::readdir(dir)) {
      const std::string ansiName = Utf8ToAnsi(e->d_name);
      if (!WildcardMatch(namePattern, ansiName)) continue;
      WIN32_FIND_DATAA entry;
      if (Fill(hostDir + "/" + e->d_name, ansiName, &entry)) handle->entries.push_back(entry);
    }
    ::closedir(dir);
  }
  if (handle->entries.empty()) {
    delete handle;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = handle->entries[handle->next++];
  return handle;
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
  auto* handle = dynamic_cast<FindHandle*>(FromHandle(find));
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (handle->next >= handle->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = handle->entries[handle->next++];
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  auto* handle = dynamic_cast<FindHandle*>(FromHandle(find));
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete handle;
  return TRUE;
}

}  // namespace zarn::posix

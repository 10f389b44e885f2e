#include "system/file_ops.h"

#include <cstdint>

#include "platform/win32api.h"

namespace zarn {
namespace {

constexpr char kApplicationTitle[] = "ZarnUpdate";
constexpr char kAskText[] = "Verzeichnis existiert nicht, soll es erstellt werden ?";
constexpr char kAskCaption[] = "Verzeichnis erstellen";
constexpr char kFailedText[] = "Verzeichnis konnte nicht erstellt werden.";

// The shell's results of 32 and below are its error codes.
constexpr std::intptr_t kShellErrorLimit = 32;

enum class Listing { kEntries, kEmpty, kError };

// Lists the entries of folder (which ends in a backslash). FindFirstFileA of "dir\" itself fails
// on Windows, so the folder's contents are listed as "dir\*": every folder but a drive's root
// shows at least "." and "..", which is what makes "one entry or more" mean "the folder exists".
Listing ListFolder(const std::string& folder) {
  WIN32_FIND_DATAA data;
  const std::string pattern = folder + "*";
  HANDLE find = Api().FindFirstFileA(pattern.c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    Api().FindClose(find);
    return Listing::kEntries;
  }
  // A missing folder, or a missing folder above it, is an empty listing; anything else (a name
  // the system rejects, a refused listing, a broken network path) means the path cannot be
  // examined, and the operation ends there.
  switch (Api().GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_NO_MORE_FILES:
      return Listing::kEmpty;
    default:
      return Listing::kError;
  }
}

}  // namespace

bool CreateFolder(std::string path, bool ask, bool silent) {
  // MakeSureDirectoryPathExists takes the text after the last backslash for a file name.
  if (path.empty() || path.back() != '\\') path += '\\';

  const Listing listing = ListFolder(path);
  if (listing == Listing::kError) return false;
  const bool exists = listing == Listing::kEntries;

  if (!exists && ask) {
    const int answer =
        Api().MessageBoxA(nullptr, kAskText, kAskCaption, MB_YESNO | MB_ICONQUESTION);
    // Only Yes goes on; No, and a box that could not be shown (0), create nothing.
    if (answer != IDYES) return false;
  }

  if (Api().MakeSureDirectoryPathExists(path.c_str()) != FALSE) return true;

  if (!silent) {
    Api().MessageBoxA(nullptr, kFailedText, kApplicationTitle, MB_OK | MB_ICONERROR);
  }
  return false;
}

bool CopyOneFile(const std::string& source, const std::string& target, bool failIfExists) {
  return Api().CopyFileA(source.c_str(), target.c_str(), failIfExists ? TRUE : FALSE) > 0;
}

bool ShellOpen(const std::string& path) {
  const HINSTANCE result =
      Api().ShellExecuteA(nullptr, nullptr, path.c_str(), "", "", SW_SHOWNORMAL);
  return reinterpret_cast<std::intptr_t>(result) > kShellErrorLimit;
}

}  // namespace zarn

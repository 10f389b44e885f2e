// Who may change a folder, as the system shows it: the owner and the accounts that the access
// list lets write the folder itself (Windows: the security descriptor read back; the host: the
// owner and mode bits). For the tests of the program's private folders.
#pragma once

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace zarn::test {

struct FolderAccess {
  bool read = false;          // the folder's security could be read
  bool ownerTrusted = false;  // SYSTEM, Administrators or this process's account (host: root
                              // or this user)
  std::vector<std::string> othersWriting;  // everyone else with a right to change it
  std::string shown;  // the whole, for messages: SDDL on Windows, "uid mode" on the host
};

FolderAccess ReadFolderAccess(const fs::path& folder);

// Makes a folder every account may write: Everyone full control on Windows, mode 0777 on the
// host. The way an earlier version's folder inherited its parent's list. False where the system
// does not show the folder open to others afterwards (Wine).
bool MakeFolderOpenToAll(const fs::path& folder);

// Makes link a symbolic link to the target folder. False where the system cannot.
bool MakeFolderLink(const fs::path& link, const fs::path& target);

// Gives the folder to another account (the host: nobody). False where the system cannot.
bool GiveFolderAway(const fs::path& folder);

}  // namespace zarn::test

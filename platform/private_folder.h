// A folder of the program's own on the workstation (the log spool, the staging of verified
// files) that no standard user can write into: made with an explicit access list on Windows
// (SYSTEM and Administrators full control, no write for Users) and checked at every run. A
// folder there that is a link or junction, is owned by someone else, or that others may write is
// refused, never followed or repaired through. One of ours that others may write (made by an
// earlier version, which took its parent's access list) is given the explicit list anew.
#pragma once

#include <string>

namespace zarn {

enum class PrivateFolderState {
  kReady,           // exists (made now or earlier), ours, and only ours to write
  kCannotCreate,    // the folder or a parent could not be made
  kIsLink,          // a symbolic link, junction or other reparse point
  kForeignOwner,    // owned by an account other than the run's (or SYSTEM / Administrators)
  kOthersMayWrite,  // the access list lets others write
};

// Makes the folder (and its parents) when missing and checks it.
PrivateFolderState MakePrivateFolder(const std::string& path);

// True when the run has administrator rights in force (an elevated token) or runs as SYSTEM: its
// folders then belong in the common application data folder; any other run keeps them in the
// user's own local application data. The host: true for root.
bool RunIsPrivileged();

// Words for a log line: "is a link", "is owned by another account", ...
const char* DescribePrivateFolderState(PrivateFolderState state);

}  // namespace zarn

// The checks of an update folder: its Update.ini as the run will read it, the files its lists
// copy, the versions its logs report; with a Windows directory, also the version files that
// point at the folder and the language files they name. Every rule the run applies comes from
// the run's own code (value kinds, the switch rule, the ShutDown table, the BreakTime limits,
// the placeholders, the lists), so the checker cannot disagree with it.
#pragma once

#include <string>
#include <vector>

#include "check/findings.h"

namespace zarn::check {

// A count above this is taken for a typing error: every entry costs a read of the descriptor
// and an action at each logon, and no update lists ten thousand files.
constexpr int kAbsurdCount = 10000;

struct CheckRequest {
  std::string folder;                 // the update folder, as the admin names it
  std::string windowsDir;             // a Windows directory to check against it; empty: none
  std::string publicKey;              // a PublicKey value to check the signature with; empty: none
  bool* signatureVerified = nullptr;  // set when the signature verified with publicKey
};

// Adds the findings of the request. False, with problem set, when there is nothing to check
// (no Update.ini in the folder, a Windows directory that is no folder).
bool CheckFolder(const CheckRequest& request, std::vector<Finding>* findings, std::string* problem);

// A file of a folder as the admin is shown it, in the separator style the folder was given in.
std::string Shown(const std::string& dir, const std::string& name);

}  // namespace zarn::check

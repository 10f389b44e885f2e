// The signing side of updates for the administrator: a new key pair (--new-key), the manifest and
// its signature for an update folder (--sign), and, in a plain check, what a workstation will say
// of a folder's Update.sha256 and, given the PublicKey value, of its signature.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "check/findings.h"
#include "check/profile_file.h"

namespace zarn::check {

// Writes a new private key to keyFile (PKCS#8 PEM; never over an existing file) and prints the
// PublicKey= line for the version files. 0 on success, 2 on failure.
int NewKeyCommand(const std::string& keyFile, std::FILE* out, std::FILE* err);

// Writes Update.sha256 (Update.ini and every file the copy lists name, once each) and
// Update.sha256.sig into folder. Refuses a descriptor without Client= in [Update] and a named
// file that is missing or whose name the manifest cannot hold. 0 on success, 2 on failure.
int SignCommand(const std::string& keyFile, const std::string& folder, std::FILE* out,
                std::FILE* err);

// A file name a copy list ([CopyFiles], [Reg], [Font]) takes from the update folder, with the
// entry that names it first.
struct ListedSource {
  std::string name;
  std::string section;
  std::string key;
  int line = 0;
};

// The sources read as the run reads them (entries 1 to the count), each name once, in list
// order. False, with why, for a count the run would not get through.
bool ListedSources(const ProfileFile& descriptor, std::vector<ListedSource>* sources,
                   std::string* why);

// The findings of a folder's Update.sha256: a manifest that a workstation refuses, a named file
// not in it, a file that does not match its hash. With publicKey (the PublicKey value, or the
// PublicKey= line), also the signature and the descriptor's Client=. *verified tells whether the
// signature verified.
void CheckSignedFiles(const std::string& folder, const std::string& shownFolder,
                      const ProfileFile& descriptor, const std::string& publicKey,
                      std::vector<Finding>* findings, bool* verified);

}  // namespace zarn::check

// File operations of the action lists: make sure a folder path exists, copy one file, open a file
// through the shell. Each reports its outcome as a boolean and writes no log line.
#pragma once

#include <string>

namespace zarn {

// true when the folder exists afterwards. ask: ask before creating a missing folder; silent:
// no message when the creation fails.
bool CreateFolder(std::string path, bool ask, bool silent);

// true when the file was copied. Does not create a missing target folder.
bool CopyOneFile(const std::string& source, const std::string& target, bool failIfExists);

// true when the shell accepted the request; does not wait for the opened program.
bool ShellOpen(const std::string& path);

}  // namespace zarn

// PLACEHOLDER until the file operations are built.
#include "system/FileFunktionen_files.h"

namespace zarn {

bool CreateFolder(std::string, bool, bool) { return false; }
bool CopyOneFile(const std::string&, const std::string&, bool) { return false; }
bool ShellOpen(const std::string&) { return false; }

}  // namespace zarn

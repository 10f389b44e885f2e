// Modules of our own that the host program opens on first use (the window toolkit, and whatever
// else is too costly to map into every start): they lie in the program's own folder and are
// opened by that absolute path, never searched for, since the loader's search path comes from
// the environment, which the workstation's user controls.
#pragma once

#include <string>

namespace zarn::posix {

// The folder of the running program (from /proc/self/exe), without a trailing "/"; empty when
// the system does not tell.
std::string ProgramFolder();

// Opens the module at path (dlopen, symbols bound now and kept local) and keeps it loaded for
// the process. Refused when it is not a regular file, is a link, may be written by anyone but
// its owner, or is owned by neither root nor the owner of the running program. nullptr on any
// failure, with *error saying why (the loader's own words where it refused).
void* OpenModuleAt(const std::string& path, std::string* error);

// OpenModuleAt for the module fileName in ProgramFolder().
void* OpenModuleBesideProgram(const std::string& fileName, std::string* error);

}  // namespace zarn::posix

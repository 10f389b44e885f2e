// The checker's command line: zarncheck [--json] [--windows DIR] [--public-key KEY] FOLDER,
// --create-logs FOLDER, --new-key KEYFILE, --sign KEYFILE FOLDER, --help, --version.
// Prints the findings, one per line or as JSON, and gives the exit code: 0 clean, 1 warnings
// only, 2 errors (also when the folder cannot be checked or the command line is wrong).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zarn::check {

int RunCheckCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace zarn::check

// The checker's entry: an update folder checked before any workstation runs it.
#include <cstdio>
#include <string>
#include <vector>

#include "check/command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return zarn::check::RunCheckCommand(args, stdout, stderr);
}

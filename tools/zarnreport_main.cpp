// The report tool's entry: the fleet at a glance from the logs of the update folders.
#include <cstdio>
#include <string>
#include <vector>

#include "report/report_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return zarn::report::RunReportCommand(args, stdout, stderr);
}

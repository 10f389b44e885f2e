// The program's entry: one start is one run, and the arguments are ignored, but for the private
// ones of a COM registration child that the program starts itself.
#include "system/registration_child.h"
#include "update/run.h"

int main(int argc, char** argv) {
  if (zarn::IsRegistrationChild(argc, argv)) return zarn::RunRegistrationChild(argc, argv);
  zarn::Main();
  return 0;
}

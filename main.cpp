// The program's entry: one start is one run, and no arguments are read.
#include "update/run.h"

int main() {
  zarn::Main();
  return 0;
}

// Tells the NT family of Windows from the rest. The system is asked once per WindowsFamily; the
// answer is kept for the object's life (the run's), except that a failed query is asked again
// by the next call.
#pragma once

namespace zarn {

class WindowsFamily {
 public:
  // true for Windows NT 3.x and every later NT version, Vista and newer among them.
  bool IsWindowsNT();

 private:
  bool known_ = false;
  bool isNT_ = false;
};

}  // namespace zarn

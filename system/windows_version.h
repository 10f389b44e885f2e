// Tells the NT family of Windows from the rest. The system is asked once; the answer is kept for
// the life of the process, except that a failed query is asked again by the next call.
#pragma once

namespace zarn {

// true for Windows NT 3.x and every later NT version, Vista and newer among them.
bool IsWindowsNT();

// Forgets the kept answer, so that the next IsWindowsNT asks the system again. Tests only.
void ForgetWindowsFamilyForTests();

}  // namespace zarn

// PLACEHOLDER: the host date and time formats are being written.
#include "standins.h"

namespace zarn::posix {

int GetDateFormatA(LCID, DWORD, const SYSTEMTIME*, LPCSTR, LPSTR, int) { return 0; }
int GetTimeFormatA(LCID, DWORD, const SYSTEMTIME*, LPCSTR, LPSTR, int) { return 0; }

}  // namespace zarn::posix

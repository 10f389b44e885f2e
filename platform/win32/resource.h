// Resource identifiers of the Windows executable.
#pragma once

#define IDI_ZARNUPDATE 101  // the notice window's icon

// Windows build: the seam's types are the real ones.
#pragma once

#include <windows.h>
#include <bcrypt.h>
#include <imagehlp.h>
#include <shellapi.h>
#include <shlobj.h>

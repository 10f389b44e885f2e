// Installing a font for good, after its file has been copied into the Windows font folder: the
// file is listed in the system's list of installed fonts (the registry key kFontListKey below
// HKEY_LOCAL_MACHINE, which Windows loads at every start), added to the running session, and
// the other programs are told with WM_FONTCHANGE. On the host the same list is a fontconfig file
// of the program's own (see platform/posix/registry.cpp).
#pragma once

#include <string>

namespace zarn {

// The registry key of the installed fonts, below HKEY_LOCAL_MACHINE.
extern const char kFontListKey[];

// The name the font list gives the file, as Windows names it: the font's full name from its
// name table and " (TrueType)" or " (OpenType)", e.g. "DejaVu Sans (TrueType)". Empty when the
// file cannot be read or holds no usable name.
std::string FontListValueName(const std::string& fontFile);

// Lists the file (by its file name) under valueName, unless the list names the file already,
// under that name or another. True when the list names the file afterwards.
bool ListFont(const std::string& fontFile, const std::string& valueName);

// The whole installation of a font file in the Fonts folder; true only when both the session
// and the font list have the font.
bool InstallFont(const std::string& fontFile);

}  // namespace zarn

// The FLTK toolkit is a module of our own (zarn_toolkit_fltk.so beside the program), so that FLTK,
// X11, Xft and fontconfig are mapped only when a run first shows a window or a box, never by a
// run with nothing to do. The program and the module are built together from the same sources
// and agree on the Toolkit class; this is the one entry the program looks up in the module.
#pragma once

#include "platform/toolkit.h"

namespace zarn::posix {

constexpr const char* kFltkModuleName = "zarn_toolkit_fltk.so";
constexpr const char* kMakeToolkitEntry = "ZarnMakeFltkToolkit";

// The entry: a new FLTK toolkit on the display that DISPLAY names, owned by the caller; nullptr
// when that display does not answer.
using MakeToolkitEntry = Toolkit* (*)();

}  // namespace zarn::posix

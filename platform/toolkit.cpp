#include "platform/toolkit.h"

namespace zarn {
namespace {

Toolkit* selected = nullptr;

}  // namespace

Toolkit& CurrentToolkit() {
  if (selected != nullptr) return *selected;
  // Made once and kept for the process: its windows may outlive any scope of the caller.
  static std::unique_ptr<Toolkit> platform = MakePlatformToolkit();
  return *platform;
}

ScopedToolkit::ScopedToolkit(Toolkit& toolkit) : saved_(selected) { selected = &toolkit; }

ScopedToolkit::~ScopedToolkit() { selected = saved_; }

}  // namespace zarn

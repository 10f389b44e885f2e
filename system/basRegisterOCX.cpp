// PLACEHOLDER until the registration is built.
#include "system/basRegisterOCX.h"

namespace zarn {

bool RegisterServer(std::string, bool, std::int32_t) { return false; }

}  // namespace zarn

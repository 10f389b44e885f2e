// The program's stored booleans are 16 bits wide: true is -1, false is 0.
#pragma once

#include <cstdint>

namespace zarn {

using Boolean16 = std::int16_t;
constexpr Boolean16 kTrue16 = -1;
constexpr Boolean16 kFalse16 = 0;

}  // namespace zarn

// The update run. Main finds the clients, adds up the work of the pending ones, and installs
// every pending update: the five action lists, the end message, the new version written back,
// and an optional shutdown or restart that ends the run.
#pragma once

#include <cstdint>

#include "update/records.h"

namespace zarn {

extern std::int32_t TotalActions;
extern std::int32_t StepSize;
extern std::int32_t Progress;

void Main();

// 100 / totalActions + 0.5, rounded to the nearest integer, a half to the even neighbour.
std::int32_t ComputeStepSize(std::int32_t totalActions);

}  // namespace zarn

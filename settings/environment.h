// Environment variables by name, without regard to case; the last matching entry of the process
// environment wins, and a missing variable gives the empty text.
#pragma once

#include <string>

namespace zarn {

std::string GetEnvValue(const std::string& name);

}  // namespace zarn

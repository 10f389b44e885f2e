// The logged-on user's name and the computer name, asked anew on every call; the empty text
// when the system cannot answer.
#pragma once

#include <string>

namespace zarn {

std::string GetNetUserName();
std::string GetMachineName();

}  // namespace zarn

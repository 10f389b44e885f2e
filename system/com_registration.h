// Self-registration of a COM server library: run its DllRegisterServer (or DllUnregisterServer)
// in a child process of the program, and wait for it no longer than the time-out.
#pragma once

#include <cstdint>
#include <string>

namespace zarn {

// true only when the entry point ran to its end within timeoutMs and returned S_OK.
bool RegisterServer(std::string path, bool reg, std::int32_t timeoutMs);

}  // namespace zarn

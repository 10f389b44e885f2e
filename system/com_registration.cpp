#include "system/com_registration.h"

#include "system/registration_child.h"

namespace zarn {

// The entry point runs in a child process (registration_child.h): a server that crashes, ends
// the process or hangs cannot take the run with it, and a hung one is ended with its child
// instead of being left running inside the run.
bool RegisterServer(std::string path, bool reg, std::int32_t timeoutMs) {
  return RegisterServerInChild(path, reg, timeoutMs);
}

}  // namespace zarn

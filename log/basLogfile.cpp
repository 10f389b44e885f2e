// PLACEHOLDER until the logs are built: lines are dropped.
#include "log/basLogfile.h"

namespace zarn {

void WriteLog(const std::string&, const std::string&, const std::string&, const SYSTEMTIME&,
              const std::string&, const std::string&, std::int32_t, std::int32_t) {}
void WriteErrorLog(const std::string&, const std::string&, const std::string&, const SYSTEMTIME&,
                   const std::string&, const std::string&, std::int32_t, std::int32_t) {}

}  // namespace zarn

// Appending to a log that many workstations share: one open per append, the header first when
// the open made the file (or the file is hidden or system, which the header rule does not see),
// the lines written in the appender's turn on a lock byte past the end of the file, and all the
// waiting of the run's logs within one bound per run (LogRun).
#pragma once

#include <string>
#include <vector>

#include "log/log_run.h"

namespace zarn {

// Appends the lines (each with its CR LF) to the log, header first when the rule asks for it.
// False when nothing could be written: the log is held, unreachable or refused, now or earlier
// in this run. No other outcome is reported.
bool AppendToLog(LogRun& run, const std::string& path, const std::string& header,
                 const std::vector<std::string>& lines);

}  // namespace zarn

// The Windows Application event log, source ZarnUpdate: a refused update is reported there as
// well as in the update folder's error log, since anyone who can write the share can edit that
// log. advapi32 is bound on the first report only.
#pragma once

#include <string>

namespace zarn {

constexpr char kEventSource[] = "ZarnUpdate";
// The event's number for a refused update.
constexpr unsigned long kRefusedUpdateEvent = 1001;

// One error event with the text. False when the system took none; the error log has the line
// all the same.
bool ReportRefusalEvent(const std::string& text);

}  // namespace zarn

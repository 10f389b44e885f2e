// Host stand-ins of the event log calls: the Application event log of a Linux machine is the
// system log, so each report is one syslog line per string under the source's name.
#include <syslog.h>

#include <string>
#include <utility>

#include "handles.h"
#include "hostpath.h"
#include "standins.h"

namespace zarn::posix {
namespace {

// The source's name; openlog keeps the pointer, so the text lives as long as the handle.
class EventSourceHandle : public HostHandle {
 public:
  explicit EventSourceHandle(std::string source) : source_(std::move(source)) {
    ::openlog(source_.c_str(), LOG_PID, LOG_USER);
  }
  ~EventSourceHandle() override { ::closelog(); }

 private:
  std::string source_;
};

int PriorityOf(WORD type) {
  switch (type) {
    case EVENTLOG_ERROR_TYPE:
      return LOG_ERR;
    case EVENTLOG_WARNING_TYPE:
      return LOG_WARNING;
    default:
      return LOG_INFO;
  }
}

}  // namespace

HANDLE RegisterEventSourceA(LPCSTR server, LPCSTR source) {
  // Only the local machine's log is there to write to.
  if ((server != nullptr && *server != '\0') || source == nullptr || *source == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return new EventSourceHandle(source);
}

BOOL ReportEventA(HANDLE eventLog, WORD type, WORD, DWORD eventId, PSID, WORD stringCount, DWORD,
                  LPCSTR* strings, LPVOID) {
  if (dynamic_cast<EventSourceHandle*>(FromHandle(eventLog)) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  for (WORD i = 0; i < stringCount; ++i) {
    if (strings == nullptr || strings[i] == nullptr) continue;
    ::syslog(PriorityOf(type), "event %u: %s", static_cast<unsigned>(eventId),
             AnsiToUtf8(strings[i]).c_str());
  }
  return TRUE;
}

BOOL DeregisterEventSource(HANDLE eventLog) {
  auto* source = dynamic_cast<EventSourceHandle*>(FromHandle(eventLog));
  if (source == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete source;
  return TRUE;
}

}  // namespace zarn::posix

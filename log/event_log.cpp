#include "log/event_log.h"

#include "platform/win32api.h"

namespace zarn {

bool ReportRefusalEvent(const std::string& text) {
  HANDLE source = Api().RegisterEventSourceA(nullptr, kEventSource);
  if (source == nullptr) return false;
  LPCSTR strings[] = {text.c_str()};
  const BOOL reported = Api().ReportEventA(source, EVENTLOG_ERROR_TYPE, 0, kRefusedUpdateEvent,
                                           nullptr, 1, 0, strings, nullptr);
  Api().DeregisterEventSource(source);
  return reported != FALSE;
}

}  // namespace zarn

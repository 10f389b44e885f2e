// The state of one run, made by Main and handed to what needs it: the clients found with their
// records, the work counted over the pending ones, the progress made, the current client's
// language texts, the progress window that shows them, the Windows family once asked, and
// the logs that gave up in this run.
#pragma once

#include <cstdint>

#include "log/log_run.h"
#include "system/windows_version.h"
#include "ui/language_texts.h"
#include "ui/progress.h"
#include "update/records.h"

namespace zarn {

struct RunState {
  RunState() = default;
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  ClientRecords records;
  std::int32_t totalActions = 0;  // list entries of all pending clients
  std::int32_t stepSize = 0;      // percent per entry
  std::int32_t progress = 0;      // percent so far; may pass 100, the window shows at most 100
  LanguageTexts texts;
  LanguageFiles languageFiles;  // each language file read once per run
  ProgressWindow window{texts};
  WindowsFamily windowsFamily;
  LogRun logs;  // what the run knows of its logs: waiting is bounded per run
};

}  // namespace zarn

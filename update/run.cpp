#include "update/run.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "log/activity_log.h"
#include "platform/win32api.h"
#include "settings/profile.h"
#include "settings/system_dirs.h"
#include "system/shutdown.h"
#include "trust/staging.h"
#include "ui/language_texts.h"
#include "ui/progress.h"
#include "ui/shutdown_notice_form.h"
#include "update/action_lists.h"
#include "update/records.h"
#include "update/rights_check.h"
#include "update/update_checks.h"

namespace zarn {

namespace {

constexpr DWORD kEndMessageMs = 3000;

std::int32_t Saturate(long long value) {
  if (value > std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value < std::numeric_limits<std::int32_t>::min()) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t ComputeStepSize(std::int32_t totalActions) {
  // nearbyint rounds in the current mode, which is to nearest with halves to even.
  const double step = std::nearbyint(100.0 / totalActions + 0.5);
  return Saturate(static_cast<long long>(step));
}

void Main() {
  // One start is one run: the state starts empty, as at program start.
  RunState run;
  RunUpdates(run);
}

void RunUpdates(RunState& run) {
  run.records = FindClients();
  const ClientRecords& records = run.records;

  // Lines kept back by earlier runs reach their logs first, before any new line, and even when
  // nothing is pending now. Only the logs of this run's own update folders take them: the
  // version files, which only administrators write, name those folders.
  std::vector<std::string> updateFolders;
  for (const ClientInfo& client : records.clients) updateFolders.push_back(client.ServerPath);
  for (const SpoolFinding& finding : DeliverSpooledLogLines(run.logs, updateFolders)) {
    // Said where the administrator of that folder looks, as the client's other errors are.
    for (std::int32_t i = 0; i < records.Count(); ++i) {
      if (!records.updates[i].WriteErrorLogfile) continue;
      if (ReportSpoolFinding(run.logs, finding, records.clients[i].ServerPath,
                             records.updates[i].UpdateVersion, records.clients[i].ClientVersion)) {
        break;  // one line per finding, even where clients share a folder
      }
    }
  }

  long long total = 0;
  for (std::int32_t i = 0; i < records.Count(); ++i) {
    if (records.IsPending(i)) total += CountedEntries(records.updates[i]);
  }
  // Wildly large counts would overflow 32 bits; the sum stops at the range's ends.
  run.totalActions = Saturate(total);
  if (run.totalActions == 0) return;

  run.stepSize = ComputeStepSize(run.totalActions);
  run.progress = 0;
  // What a killed run left staged goes first; a run with nothing to do never looks.
  RemoveStagingLeftovers();
  Staging staging;

  for (std::int32_t i = 0; i < records.Count(); ++i) {
    const ClientInfo& client = records.clients[i];
    const UpdateInfo& update = records.updates[i];
    std::string language = client.Language;
    LoadLanguageTexts(run.texts, language, run.languageFiles);
    if (!records.IsPending(i)) continue;
    // A run that could not record the new version would install it again at every start.
    if (!MayInstallClient(run, i)) continue;

    // Verified (and staged) before anything of the update happens; a refusal is logged there.
    bool staged = false;
    if (!CheckBeforeFirstAction(run, i, staging, &staged)) continue;

    WorkingCopies work;
    work.ClientIndex = i;
    work.AppPath = update.AppPath;
    work.ServerPath = client.ServerPath;
    work.ShowProgressBar = update.ShowProgressBar;
    work.BreakTime = update.BreakTime;
    work.WriteErrorLogfile = update.WriteErrorLogfile;
    work.WriteLogfile = update.WriteLogfile;
    work.staging = staged ? &staging : nullptr;

    if (work.ShowProgressBar) {
      run.window.ShowProgress();
      Api().Sleep(static_cast<DWORD>(work.BreakTime));
    }

    RunActionLists(run, work);

    if (!update.EndUpdateMessage.empty()) {
      run.window.ShowMessage(update.EndUpdateMessage);
      Api().Sleep(kEndMessageMs);
    }

    staging.Clear();
    // Written whatever the actions did; the outcome is not looked at.
    WriteIniString(GetWindowsDir() + "\\" + client.VersionFile, "Update", "Clientversion",
                   std::to_string(update.UpdateVersion));

    if (update.ShutDown != ShutdownMode::kNone) {
      ShutDownSystem(run.window, update.ShutDown == ShutdownMode::kRestart, run.windowsFamily);
      break;  // later clients wait for the next start
    }
    run.window.CloseProgress();
  }
  run.window.CloseProgress();
}

void ShutDownSystem(ProgressWindow& window, bool reboot, WindowsFamily& family) {
  window.CloseProgress();
  // Returns only after the notice has closed itself, seven seconds on.
  ShowShutdownNotice(reboot);
  RequestShutdown(reboot, family);
}

}  // namespace zarn

#include "update/run.h"

#include <cmath>
#include <limits>

#include "platform/win32api.h"
#include "settings/profile.h"
#include "settings/system_dirs.h"
#include "system/shutdown.h"
#include "ui/language_texts.h"
#include "ui/progress.h"
#include "update/action_lists.h"
#include "update/records.h"

namespace zarn {

std::int32_t TotalActions = 0;
std::int32_t StepSize = 0;
std::int32_t Progress = 0;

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
  // One start is one run; the counters start from zero as at program start.
  TotalActions = 0;
  StepSize = 0;
  Progress = 0;

  FindClients();

  long long total = 0;
  for (std::int32_t i = 0; i < ClientCount; ++i) {
    if (!IsPending(i)) continue;
    const UpdateInfo& u = Updates[i];
    total += static_cast<long long>(u.COMRegister) + u.CopyFiles + u.ExecuteFiles + u.Fonts +
             u.NewFolders;
  }
  // Wildly large counts would overflow 32 bits; the sum stops at the range's ends.
  TotalActions = Saturate(total);
  if (TotalActions == 0) return;

  StepSize = ComputeStepSize(TotalActions);
  Progress = 0;

  for (std::int32_t i = 0; i < ClientCount; ++i) {
    std::string language = Clients[i].Language;
    LoadLanguageTexts(language);
    if (!IsPending(i)) continue;

    WorkingCopies work;
    work.ClientIndex = i;
    work.AppPath = Updates[i].AppPath;
    work.ServerPath = Clients[i].ServerPath;
    work.ShowProgressBar = Updates[i].ShowProgressBar;
    work.BreakTime = Updates[i].BreakTime;
    work.WriteErrorLogfile = Updates[i].WriteErrorLogfile;
    work.WriteLogfile = Updates[i].WriteLogfile;

    if (work.ShowProgressBar) {
      ShowProgress();
      Api().Sleep(static_cast<DWORD>(work.BreakTime));
    }

    RunActionLists(work);

    if (!Updates[i].EndUpdateMessage.empty()) {
      ShowMessage(Updates[i].EndUpdateMessage);
      Api().Sleep(kEndMessageMs);
    }

    // Written whatever the actions did; the outcome is not looked at.
    WriteIniString(GetWindowsDir() + "\\" + Clients[i].VersionFile, "Update", "Clientversion",
                   std::to_string(Updates[i].UpdateVersion));

    if (Updates[i].ShutDown != ShutdownMode::kNone) {
      IsReboot = Updates[i].ShutDown == ShutdownMode::kRestart;
      ShutDownSystem(IsReboot);
      break;  // later clients wait for the next start
    }
    CloseProgress();
  }
  CloseProgress();
}

}  // namespace zarn

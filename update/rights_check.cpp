#include "update/rights_check.h"

#include <string>

#include "log/activity_log.h"
#include "settings/system_dirs.h"
#include "system/write_probe.h"

namespace zarn {
namespace {

constexpr char kAction[] = "Rights Check";

// What the administrator can do about it. A denied open is a run without the rights (or a file
// made read-only, which a run with the rights meets the same way); a held file is another program
// at work, which the next start may not meet; anything else is named by the system's number.
std::string Reason(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return "ZarnUpdate must run with administrator rights, for example as the computer's "
             "startup script";
    case ERROR_SHARING_VIOLATION:
      return "another program holds the file open; the update waits for the next start";
    default:
      return "system error " + std::to_string(error) + "; the update waits for the next start";
  }
}

}  // namespace

// The exe's manifest names an execution level, which turns UAC's file virtualisation off: without
// it Windows would send a standard user's write to the Windows directory into the user's
// VirtualStore, and both this probe and the later write-back would seem to succeed.
bool MayInstallClient(RunState& run, std::int32_t clientIndex) {
  const ClientInfo& client = run.records.clients[clientIndex];
  const std::string versionFile = GetWindowsDir() + "\\" + client.VersionFile;
  const WriteProbe probe = ProbeWrite(versionFile);
  if (probe.writable) return true;

  SYSTEMTIME now;
  Api().GetLocalTime(&now);
  WriteErrorLog(run.logs, "Error: cannot write " + client.VersionFile + ": " + Reason(probe.error),
                kAction, "Failed", now, client.ServerPath, versionFile,
                run.records.updates[clientIndex].UpdateVersion, client.ClientVersion);
  return false;
}

}  // namespace zarn

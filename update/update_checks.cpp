#include "update/update_checks.h"

#include "log/activity_log.h"
#include "log/event_log.h"
#include "platform/win32api.h"
#include "trust/update_check.h"
#include "update/action_lists.h"
#include "update/records.h"

namespace zarn {

void LogRefusal(RunState& run, std::int32_t index, const std::string& why) {
  const ClientInfo& client = run.records.clients[index];
  const UpdateInfo& update = run.records.updates[index];
  SYSTEMTIME now;
  Api().GetLocalTime(&now);
  WriteErrorLog(run.logs, "Error: update not installed: " + why, "Check Update", "Failed", now,
                client.ServerPath, client.VersionFile, update.UpdateVersion, client.ClientVersion);
  // The error log lies on the share, where its writers may erase the line.
  ReportRefusalEvent("Update " + std::to_string(update.UpdateVersion) + " of " + client.ServerPath +
                     " for " + client.VersionFile + " not installed: " + why);
}

bool CheckBeforeFirstAction(RunState& run, std::int32_t index, Staging& staging, bool* staged) {
  *staged = false;
  const ClientInfo& client = run.records.clients[index];
  const UpdateInfo& update = run.records.updates[index];
  const auto& kept = run.records.descriptors;
  const std::size_t at = static_cast<std::size_t>(index);
  const ProfileSnapshot descriptor =
      at < kept.size() && kept[at].has_value()
          ? *kept[at]
          : ProfileSnapshot::ReadKeepingBytes(DescriptorPath(client.ServerPath),
                                              static_cast<std::size_t>(-1));

  UpdateToCheck toCheck;
  toCheck.versionFile = client.VersionFile;
  toCheck.client = ClientNameOf(client.VersionFile);
  toCheck.publicKey = client.PublicKey;
  toCheck.serverPath = client.ServerPath;
  toCheck.descriptorBytes = &descriptor.Bytes();
  toCheck.descriptorClient = update.Client;
  toCheck.sources = [&] { return CopySourceNames(descriptor, update); };
  toCheck.startTargets = [&] { return StartTargets(descriptor, update, update.AppPath); };

  const UpdateCheck check = CheckUpdate(toCheck);
  if (check.refused) {
    LogRefusal(run, index, check.why);
    return false;
  }
  if (!check.hasManifest) return true;

  std::string why;
  if (!staging.StageAll(client.ServerPath, check.stageNames, check.stageUses, check.manifest,
                        !client.PublicKey.empty(), &why)) {
    LogRefusal(run, index, why);
    return false;
  }
  *staged = true;
  return true;
}

}  // namespace zarn

#include "update/action_lists.h"

#include <limits>

#include "log/activity_log.h"
#include "platform/win32api.h"
#include "settings/placeholders.h"
#include "settings/profile_snapshot.h"
#include "settings/system_dirs.h"
#include "system/com_registration.h"
#include "system/file_ops.h"
#include "system/fonts.h"
#include "system/font_registration.h"
#include "trust/staging.h"
#include "ui/language_texts.h"
#include "ui/progress.h"

namespace zarn {
namespace {

constexpr std::int32_t kRegisterTimeoutMs = 5000;

enum class Operation { kCreateFolder, kCopy, kRegister, kAddFont, kOpen };

// What an operation makes of an empty target. The checker tells the admin what an empty entry
// comes to from this answer, so a new operation states it here (the switch has no default, so
// the compiler asks for it).
EmptyEntry OnEmptyTarget(Operation operation) {
  switch (operation) {
    case Operation::kCreateFolder:
      return EmptyEntry::kSkipped;
    case Operation::kCopy:      // no file of that name in the update folder, no target
    case Operation::kRegister:  // no library to load
    case Operation::kAddFont:   // no font file
    case Operation::kOpen:      // the shell refuses an empty name
      return EmptyEntry::kFails;
  }
  return EmptyEntry::kFails;
}

// One operation of a list with the texts its log lines carry.
struct OperationSpec {
  Operation operation;
  const char* action;
  const char* description;
  const char* errorDescription;
};

enum class TargetRule {
  kExpanded,     // ExpandPath(entry, AppPath)
  kFontsFolder,  // GetWindowsDir() + "\Fonts\" + name, no expansion
};

struct ListSpec {
  const char* section;
  std::int32_t UpdateInfo::*count;
  std::string LanguageTexts::*progressText;
  bool nameIsTarget;  // NewFolder names its entry by the whole target
  TargetRule target;
  int operationCount;
  OperationSpec operations[2];
};

// The lists, in the order they run.
const ListSpec kLists[] = {
    {"NewFolder",
     &UpdateInfo::NewFolders,
     &LanguageTexts::ProgressNewFolder,
     true,
     TargetRule::kExpanded,
     1,
     {{Operation::kCreateFolder, "New Folder", ": new folder ", "Error: new folder "}}},
    {"CopyFiles",
     &UpdateInfo::CopyFiles,
     &LanguageTexts::ProgressFileCopy,
     false,
     TargetRule::kExpanded,
     1,
     {{Operation::kCopy, "FileCopy", ": filecopy ", "Error: filecopy "}}},
    {"Reg",
     &UpdateInfo::COMRegister,
     &LanguageTexts::ProgressCOMServerRegister,
     false,
     TargetRule::kExpanded,
     2,
     {{Operation::kCopy, "FileCopy", ": filecopy COM-Server ", "Error: filecopy COM-Server "},
      {Operation::kRegister, "Register COM-Server", ": register COM-Server ",
       "Error: register COM-Server "}}},
    {"Font",
     &UpdateInfo::Fonts,
     &LanguageTexts::ProgressFontCopyRegister,
     false,
     TargetRule::kFontsFolder,
     2,
     {{Operation::kCopy, "File Copy", ": filecopy font ", "Error: filecopy font "},
      {Operation::kAddFont, "Register Font", ": register font ", "Error: register font "}}},
    {"StartExe",
     &UpdateInfo::ExecuteFiles,
     &LanguageTexts::ProgressExecuteExe,
     false,
     TargetRule::kExpanded,
     1,
     {{Operation::kOpen, "Execute File", ": execute file ", "Error: execute file "}}},
};

struct Entry {
  std::string name;
  std::string target;
  std::string source;
};

// A copy from the staged, verified file of the source's name. The line of a file left for the
// restart says so.
bool CopyStaged(const WorkingCopies& work, const Entry& entry, std::string* note) {
  StagedFile* staged = work.staging->Find(entry.name);
  // A name the update folder lacks (an empty entry) was not staged: the copy fails, as a copy
  // of a missing file always did, without opening the folder again.
  if (entry.name.empty() || staged == nullptr) return false;
  switch (work.staging->Install(*staged, entry.target)) {
    case StagedInstall::kCopied:
      return true;
    case StagedInstall::kReplacedAtRestart:
      *note = " (in use: replaced at the next restart)";
      return true;
    case StagedInstall::kFailed:
      break;
  }
  return false;
}

bool Carry(Operation operation, const WorkingCopies& work, const Entry& entry, std::string* note) {
  switch (operation) {
    case Operation::kCreateFolder:
      return CreateFolder(entry.target, false, true);
    case Operation::kCopy:
      if (work.staging != nullptr) return CopyStaged(work, entry, note);
      return CopyOneFile(entry.source, entry.target, false);
    case Operation::kRegister:
      return RegisterServer(entry.target, true, kRegisterTimeoutMs);
    case Operation::kAddFont:
      return InstallFont(entry.target);
    case Operation::kOpen:
      return ShellOpen(entry.target);
  }
  return false;
}

// A progress text names the entry where it says %x% (lower case only).
std::string ReplaceX(const std::string& text, const std::string& name) {
  return ReplaceAll(text, "%x%", name);
}

void LogOperation(RunState& run, const WorkingCopies& work, const OperationSpec& op,
                  const Entry& entry, bool ok, const std::string& note) {
  const std::int32_t serverVersion = run.records.updates[work.ClientIndex].UpdateVersion;
  const std::int32_t clientVersion = run.records.clients[work.ClientIndex].ClientVersion;
  if (work.WriteLogfile) {
    SYSTEMTIME now;
    Api().GetLocalTime(&now);
    WriteLog(run.logs, std::string(ok ? "Success" : "Error") + op.description + entry.name + note,
             op.action, ok ? "OK" : "Failed", now, work.ServerPath, entry.target, serverVersion,
             clientVersion);
  }
  if (!ok && work.WriteErrorLogfile) {
    SYSTEMTIME now;
    Api().GetLocalTime(&now);
    WriteErrorLog(run.logs, op.errorDescription + entry.name + note, op.action, "Failed", now,
                  work.ServerPath, entry.target, serverVersion, clientVersion);
  }
}

void AdvanceProgress(RunState& run, const WorkingCopies& work, const ListSpec& list,
                     const Entry& entry) {
  if (!work.ShowProgressBar) return;
  // Progress is not capped; only its 32-bit range is kept.
  const long long next = static_cast<long long>(run.progress) + run.stepSize;
  run.progress = next > std::numeric_limits<std::int32_t>::max()
                     ? std::numeric_limits<std::int32_t>::max()
                     : static_cast<std::int32_t>(next);
  run.window.SetProgress(run.progress, ReplaceX(run.texts.*list.progressText, entry.name));
  Api().Sleep(static_cast<DWORD>(work.BreakTime));
}

void RunList(RunState& run, const WorkingCopies& work, const ListSpec& list,
             const ProfileSnapshot& descriptor) {
  const std::int32_t count = run.records.updates[work.ClientIndex].*list.count;
  for (long long j = 1; j <= count; ++j) {
    const std::string raw = descriptor.Get(list.section, std::to_string(j));
    Entry entry;
    if (list.target == TargetRule::kFontsFolder) {
      entry.name = FileNameOf(raw);
      entry.target = GetWindowsDir() + "\\Fonts\\" + entry.name;
    } else {
      entry.target = ExpandPath(raw, work.AppPath);
      entry.name = list.nameIsTarget ? entry.target : FileNameOf(raw);
    }
    entry.source = work.ServerPath + "\\" + entry.name;

    for (int k = 0; k < list.operationCount; ++k) {
      const OperationSpec& op = list.operations[k];
      // Skipped without a log line, but still counted below.
      if (entry.target.empty() && OnEmptyTarget(op.operation) == EmptyEntry::kSkipped) continue;
      std::string note;
      const bool ok = Carry(op.operation, work, entry, &note);
      LogOperation(run, work, op, entry, ok, note);
    }
    AdvanceProgress(run, work, list, entry);
  }
}

}  // namespace

std::vector<ActionListKind> ActionListKinds() {
  std::vector<ActionListKind> kinds;
  for (const ListSpec& list : kLists) {
    const bool expands = list.target == TargetRule::kExpanded;
    bool copies = false;
    // Only an expanded entry leaves an empty target; it is skipped when every operation skips
    // one.
    EmptyEntry empty = expands ? EmptyEntry::kSkipped : EmptyEntry::kFails;
    for (int k = 0; k < list.operationCount; ++k) {
      copies = copies || list.operations[k].operation == Operation::kCopy;
      if (OnEmptyTarget(list.operations[k].operation) == EmptyEntry::kFails) {
        empty = EmptyEntry::kFails;
      }
    }
    kinds.push_back({list.section, list.count, copies, expands, empty});
  }
  return kinds;
}

long long CountedEntries(const UpdateInfo& update) {
  long long sum = 0;
  for (const ListSpec& list : kLists) sum += update.*list.count;
  return sum;
}

std::vector<std::string> CopySourceNames(const ProfileSnapshot& descriptor,
                                         const UpdateInfo& update) {
  std::vector<std::string> names;
  for (const ListSpec& list : kLists) {
    bool copies = false;
    for (int k = 0; k < list.operationCount; ++k) {
      copies = copies || list.operations[k].operation == Operation::kCopy;
    }
    if (!copies) continue;
    const std::int32_t count = update.*list.count;
    for (long long j = 1; j <= count; ++j) {
      names.push_back(FileNameOf(descriptor.Get(list.section, std::to_string(j))));
    }
  }
  return names;
}

std::vector<std::string> StartTargets(const ProfileSnapshot& descriptor, const UpdateInfo& update,
                                      const std::string& appPath) {
  std::vector<std::string> targets;
  for (const ListSpec& list : kLists) {
    if (list.operations[0].operation != Operation::kOpen) continue;
    const std::int32_t count = update.*list.count;
    for (long long j = 1; j <= count; ++j) {
      targets.push_back(ExpandPath(descriptor.Get(list.section, std::to_string(j)), appPath));
    }
  }
  return targets;
}

void RunActionLists(RunState& run, const WorkingCopies& work) {
  // The lists come from the Update.ini that gave the client's [Update] keys, so a file saved
  // meanwhile cannot mix its lists with the counts and the version of the one before. Records
  // made without a run (in tests) have no snapshot yet: the file is read once here.
  const auto& kept = run.records.descriptors;
  const std::size_t index = static_cast<std::size_t>(work.ClientIndex);
  const ProfileSnapshot descriptor = index < kept.size() && kept[index].has_value()
                                         ? *kept[index]
                                         : ProfileSnapshot::Read(DescriptorPath(work.ServerPath));
  for (const ListSpec& list : kLists) RunList(run, work, list, descriptor);
}

}  // namespace zarn

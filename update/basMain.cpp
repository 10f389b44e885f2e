#include "update/basMain.h"

#include <cmath>
#include <limits>

#include "platform/win32api.h"
#include "settings/AnsiText.h"
#include "settings/IniFunktionen.h"
#include "settings/WindowsUNDSystemverzeichnisErmitteln.h"
#include "system/basShutdown.h"
#include "ui/basMain_LanguageTexts.h"
#include "ui/basProgressbar.h"
#include "update/basMain_ActionLists.h"

namespace zarn {

std::vector<std::string> VersionFileNames;
std::int32_t ClientCount = 0;
std::vector<ClientInfo> Clients;
std::vector<UpdateInfo> Updates;
std::int32_t TotalActions = 0;
std::int32_t StepSize = 0;
std::int32_t Progress = 0;

namespace {

constexpr DWORD kEndMessageMs = 3000;

// The [Update] keys of a descriptor, in reading order, with the field each one fills.
struct UpdateKey {
  const char* key;
  ValueKind kind;
  std::string UpdateInfo::*text;
  std::int32_t UpdateInfo::*number;
  Boolean16 UpdateInfo::*flag;
};

constexpr UpdateKey kUpdateKeys[] = {
    {"AppPath", kValueText, &UpdateInfo::AppPath, nullptr, nullptr},
    {"COMRegister", kValueNumber, nullptr, &UpdateInfo::COMRegister, nullptr},
    {"CopyFiles", kValueNumber, nullptr, &UpdateInfo::CopyFiles, nullptr},
    {"EndUpdateMessage", kValueText, &UpdateInfo::EndUpdateMessage, nullptr, nullptr},
    {"ExecuteFiles", kValueNumber, nullptr, &UpdateInfo::ExecuteFiles, nullptr},
    {"Fonts", kValueNumber, nullptr, &UpdateInfo::Fonts, nullptr},
    {"NewFolders", kValueNumber, nullptr, &UpdateInfo::NewFolders, nullptr},
    {"ShutDown", kValueShutdownMode, nullptr, &UpdateInfo::ShutDown, nullptr},
    {"UpdateVersion", kValueNumber, nullptr, &UpdateInfo::UpdateVersion, nullptr},
    {"WriteErrorLogfile", kValueSwitch, nullptr, nullptr, &UpdateInfo::WriteErrorLogfile},
    {"BreakTime", kValueNumber, nullptr, &UpdateInfo::BreakTime, nullptr},
    {"ShowProgressBar", kValueSwitch, nullptr, nullptr, &UpdateInfo::ShowProgressBar},
    {"WriteLogfile", kValueSwitch, nullptr, nullptr, &UpdateInfo::WriteLogfile},
};

constexpr const char* kClientKeys[] = {nullptr, "Serverpath", "Clientversion", "Language"};

constexpr std::int32_t kBreakTimeMin = 1;
constexpr std::int32_t kBreakTimeMax = 10000;

// A plain file: no folder, and nothing hidden or system, as the listing rule asks.
bool IsPlainFile(const WIN32_FIND_DATAA& data) {
  return (data.dwFileAttributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

// Windows also matches a pattern against 8.3 short names, so "ZarnVersion*.ini" can list
// "ZarnVersion1.ini~"; the long name is checked again.
bool IsVersionFileName(const std::string& name) {
  static const std::string prefix = "zarnversion";
  static const std::string suffix = ".ini";
  const std::string lower = lowerAnsi(name);
  return lower.size() >= prefix.size() + suffix.size() &&
         lower.compare(0, prefix.size(), prefix) == 0 &&
         lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
}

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

bool ParseNumber(const std::string& text, std::int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  long long magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > 2147483648LL) return false;
  }
  const long long signedValue = negative ? -magnitude : magnitude;
  if (signedValue > std::numeric_limits<std::int32_t>::max()) return false;
  value = static_cast<std::int32_t>(signedValue);
  return true;
}

bool IsPending(std::int32_t index) {
  return Clients[index].ClientVersion < Updates[index].UpdateVersion;
}

std::int32_t ComputeStepSize(std::int32_t totalActions) {
  // nearbyint rounds in the current mode, which is to nearest with halves to even.
  const double step = std::nearbyint(100.0 / totalActions + 0.5);
  return Saturate(static_cast<long long>(step));
}

std::string ReadClientValue(const std::string& fileName, std::int32_t kind) {
  if (kind < kClientServerpath || kind > kClientLanguage) return {};
  return ReadIniString(GetWindowsDir() + "\\" + fileName, "Update", kClientKeys[kind]);
}

UpdateValue ReadUpdateValue(const std::string& serverPath, const std::string& key, ValueKind kind) {
  const std::string raw = ReadIniString(serverPath + "\\Update.ini", "Update", key);
  switch (kind) {
    case kValueNumber: {
      std::int32_t number = 0;
      if (raw.empty() || !ParseNumber(raw, number)) return std::int32_t{0};
      if (key == "BreakTime") {
        if (number > kBreakTimeMax) number = kBreakTimeMax;
        if (number < kBreakTimeMin) number = kBreakTimeMin;
      }
      return number;
    }
    case kValueSwitch: {
      if (raw.empty()) return kFalse16;
      const std::string lower = lowerAnsi(raw);
      return (lower == "-1" || lower == "true" || lower == "on") ? kTrue16 : kFalse16;
    }
    case kValueShutdownMode: {
      if (raw.empty()) return std::int32_t{1};
      const std::string lower = lowerAnsi(raw);
      if (lower == "reboot") return std::int32_t{3};
      if (lower == "shutdown") return std::int32_t{2};
      return std::int32_t{1};
    }
    case kValueText:
    default:
      return raw;
  }
}

void ReadUpdateInfo(std::int32_t index, const std::string& serverPath) {
  UpdateInfo& update = Updates[index];
  for (const UpdateKey& k : kUpdateKeys) {
    const UpdateValue value = ReadUpdateValue(serverPath, k.key, k.kind);
    if (k.text != nullptr) update.*k.text = std::get<std::string>(value);
    if (k.number != nullptr) update.*k.number = std::get<std::int32_t>(value);
    if (k.flag != nullptr) update.*k.flag = std::get<Boolean16>(value);
  }
  update.Index = index;
}

void FindClients() {
  // The table grows with what is found: there is no limit of 1001 version files.
  VersionFileNames.clear();
  WIN32_FIND_DATAA data;
  HANDLE find = Api().FindFirstFileA((GetWindowsDir() + "\\ZarnVersion*.ini").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (IsPlainFile(data) && IsVersionFileName(data.cFileName)) {
        VersionFileNames.push_back(data.cFileName);
      }
    } while (Api().FindNextFileA(find, &data));
    Api().FindClose(find);
  }
  ClientCount = static_cast<std::int32_t>(VersionFileNames.size());
  LoadClients();
}

void LoadClients() {
  Clients.clear();
  Updates.clear();
  if (ClientCount == 0) return;
  VersionFileNames.resize(ClientCount);
  Clients.assign(ClientCount, ClientInfo{});
  Updates.assign(ClientCount, UpdateInfo{});
  for (std::int32_t i = 0; i < ClientCount; ++i) {
    const std::string& name = VersionFileNames[i];
    ClientInfo& client = Clients[i];
    client.VersionFile = name;
    client.Index = i;
    client.ServerPath = ReadClientValue(name, kClientServerpath);
    client.Language = ReadClientValue(name, kClientLanguage);
    // An empty or unreadable version counts as 0, so the update gets installed.
    std::int32_t version = 0;
    if (!ParseNumber(ReadClientValue(name, kClientClientversion), version)) version = 0;
    client.ClientVersion = version;
    ReadUpdateInfo(client.Index, client.ServerPath);
  }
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

    if (Updates[i].ShutDown != 1) {
      IsReboot = Updates[i].ShutDown == 2 ? kFalse16 : kTrue16;
      ShutDownSystem(IsReboot);
      break;  // later clients wait for the next start
    }
    CloseProgress();
  }
  CloseProgress();
}

}  // namespace zarn

#include "update/records.h"

#include <limits>
#include <string_view>
#include <utility>

#include "platform/profile_engine.h"
#include "platform/win32api.h"
#include "settings/ansi_text.h"
#include "settings/profile.h"
#include "settings/system_dirs.h"

namespace zarn {

namespace {

// The [Update] keys of a descriptor, in reading order, with the field each one fills.
struct UpdateKey {
  const char* key;
  ValueKind kind;
  std::string UpdateInfo::*text;
  std::int32_t UpdateInfo::*number;
  bool UpdateInfo::*flag;
  ShutdownMode UpdateInfo::*mode;
};

constexpr UpdateKey kUpdateKeys[] = {
    {"AppPath", kValueText, &UpdateInfo::AppPath, nullptr, nullptr, nullptr},
    {"COMRegister", kValueNumber, nullptr, &UpdateInfo::COMRegister, nullptr, nullptr},
    {"CopyFiles", kValueNumber, nullptr, &UpdateInfo::CopyFiles, nullptr, nullptr},
    {"EndUpdateMessage", kValueText, &UpdateInfo::EndUpdateMessage, nullptr, nullptr, nullptr},
    {"ExecuteFiles", kValueNumber, nullptr, &UpdateInfo::ExecuteFiles, nullptr, nullptr},
    {"Fonts", kValueNumber, nullptr, &UpdateInfo::Fonts, nullptr, nullptr},
    {"NewFolders", kValueNumber, nullptr, &UpdateInfo::NewFolders, nullptr, nullptr},
    {"ShutDown", kValueShutdownMode, nullptr, nullptr, nullptr, &UpdateInfo::ShutDown},
    {"UpdateVersion", kValueNumber, nullptr, &UpdateInfo::UpdateVersion, nullptr, nullptr},
    {"WriteErrorLogfile", kValueSwitch, nullptr, nullptr, &UpdateInfo::WriteErrorLogfile, nullptr},
    {"BreakTime", kValueNumber, nullptr, &UpdateInfo::BreakTime, nullptr, nullptr},
    {"ShowProgressBar", kValueSwitch, nullptr, nullptr, &UpdateInfo::ShowProgressBar, nullptr},
    {"WriteLogfile", kValueSwitch, nullptr, nullptr, &UpdateInfo::WriteLogfile, nullptr},
    {"Client", kValueText, &UpdateInfo::Client, nullptr, nullptr, nullptr},
};

// The ShutDown texts that ask for something, compared in lower case; any other text, and none,
// asks for nothing.
struct ShutdownModeName {
  const char* text;
  ShutdownMode mode;
};

constexpr ShutdownModeName kShutdownModeNames[] = {
    {"reboot", ShutdownMode::kRestart},
    {"shutdown", ShutdownMode::kShutDown},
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

bool ClientRecords::IsPending(std::int32_t index) const {
  return clients[index].ClientVersion < updates[index].UpdateVersion;
}

std::string DescriptorPath(const std::string& serverPath) { return serverPath + "\\Update.ini"; }

std::string ReadPublicKeyValue(const ProfileSnapshot& versionFile) {
  std::string value;
  if (!versionFile.Document().FindValue("Update", "PublicKey", &value)) return {};
  std::string_view text = profile::Unquote(value);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

std::string ClientNameOf(const std::string& versionFileName) {
  static const std::size_t prefix = std::string("ZarnVersion").size();
  static const std::size_t suffix = std::string(".ini").size();
  if (versionFileName.size() < prefix + suffix) return {};
  return versionFileName.substr(prefix, versionFileName.size() - prefix - suffix);
}

std::string ReadClientValue(const std::string& fileName, std::int32_t kind) {
  if (kind < kClientServerpath || kind > kClientLanguage) return {};
  return ReadClientValue(ProfileSnapshot::Read(GetWindowsDir() + "\\" + fileName), kind);
}

std::string ReadClientValue(const ProfileSnapshot& versionFile, std::int32_t kind) {
  if (kind < kClientServerpath || kind > kClientLanguage) return {};
  return versionFile.Get("Update", kClientKeys[kind]);
}

UpdateValue ReadUpdateValue(const std::string& serverPath, const std::string& key, ValueKind kind) {
  return ReadUpdateValue(ProfileSnapshot::Read(DescriptorPath(serverPath)), key, kind);
}

UpdateValue ReadUpdateValue(const ProfileSnapshot& descriptor, const std::string& key,
                            ValueKind kind) {
  return InterpretUpdateValue(key, kind, descriptor.Get("Update", key));
}

UpdateValue InterpretUpdateValue(const std::string& key, ValueKind kind, const std::string& raw) {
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
    case kValueSwitch:
      return IsSwitchOn(raw);
    case kValueShutdownMode: {
      if (raw.empty()) return ShutdownMode::kNone;
      const std::string lower = lowerAnsi(raw);
      for (const ShutdownModeName& name : kShutdownModeNames) {
        if (lower == name.text) return name.mode;
      }
      return ShutdownMode::kNone;
    }
    case kValueText:
    default:
      return raw;
  }
}

void ReadUpdateInfo(UpdateInfo& update, std::int32_t index, const std::string& serverPath) {
  ReadUpdateInfo(update, index, ProfileSnapshot::Read(DescriptorPath(serverPath)));
}

void ReadUpdateInfo(UpdateInfo& update, std::int32_t index, const ProfileSnapshot& descriptor) {
  for (const UpdateKey& k : kUpdateKeys) {
    const UpdateValue value = ReadUpdateValue(descriptor, k.key, k.kind);
    if (k.text != nullptr) update.*k.text = std::get<std::string>(value);
    if (k.number != nullptr) update.*k.number = std::get<std::int32_t>(value);
    if (k.flag != nullptr) update.*k.flag = std::get<bool>(value);
    if (k.mode != nullptr) update.*k.mode = std::get<ShutdownMode>(value);
  }
  update.Index = index;
}

std::vector<UpdateKeyKind> UpdateKeyKinds() {
  std::vector<UpdateKeyKind> kinds;
  for (const UpdateKey& k : kUpdateKeys) kinds.push_back({k.key, k.kind, k.number});
  return kinds;
}

std::vector<std::string> ListVersionFiles(const std::string& windowsDir) {
  // The table grows with what is found: there is no limit of 1001 version files.
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = Api().FindFirstFileA((windowsDir + "\\ZarnVersion*.ini").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (IsPlainFile(data) && IsVersionFileName(data.cFileName)) {
        names.push_back(data.cFileName);
      }
    } while (Api().FindNextFileA(find, &data));
    Api().FindClose(find);
  }
  return names;
}

ClientRecords FindClients() {
  ClientRecords records;
  records.versionFileNames = ListVersionFiles(GetWindowsDir());
  LoadClients(records);
  return records;
}

void LoadClients(ClientRecords& records) {
  const std::int32_t count = static_cast<std::int32_t>(records.versionFileNames.size());
  records.clients.assign(count, ClientInfo{});
  records.updates.assign(count, UpdateInfo{});
  records.descriptors.assign(count, std::nullopt);
  const std::string windowsDir = GetWindowsDir();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string& name = records.versionFileNames[i];
    ClientInfo& client = records.clients[i];
    client.VersionFile = name;
    client.Index = i;
    const ProfileSnapshot versionFile = ProfileSnapshot::Read(windowsDir + "\\" + name);
    client.ServerPath = ReadClientValue(versionFile, kClientServerpath);
    client.Language = ReadClientValue(versionFile, kClientLanguage);
    // An empty or unreadable version counts as 0, so the update gets installed.
    std::int32_t version = 0;
    if (!ParseNumber(ReadClientValue(versionFile, kClientClientversion), version)) version = 0;
    client.ClientVersion = version;
    client.PublicKey = ReadPublicKeyValue(versionFile);
    // The bytes are kept for a check against Update.sha256. With a key the read is bounded: a
    // larger file reads as an unreachable one does (no update offered), never in part.
    ProfileSnapshot descriptor = ProfileSnapshot::ReadKeepingBytes(
        DescriptorPath(client.ServerPath),
        client.PublicKey.empty() ? static_cast<std::size_t>(-1) : kMaxDescriptorBytes);
    ReadUpdateInfo(records.updates[i], client.Index, descriptor);
    // Only a pending client's lists are read later; the others' files are not kept in memory.
    if (records.IsPending(i)) records.descriptors[i] = std::move(descriptor);
  }
}

}  // namespace zarn

// The clients of this workstation and what their update folders offer: the version files
// ZarnVersion*.ini in the Windows directory (a client's update folder, installed version and
// language), and the [Update] section of each folder's Update.ini (counts, switches, texts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "settings/profile_snapshot.h"

namespace zarn {

struct ClientInfo {
  std::string VersionFile;
  std::int32_t Index = 0;
  std::string ServerPath;
  std::int32_t ClientVersion = 0;
  std::string Language;
  // The workstation's trust in this client's updates: the PublicKey value read whole (however
  // long; not cut as other values are), empty when the version file names no key.
  std::string PublicKey;
};

// What an update asks for once it is installed; the descriptor's ShutDown key names it.
enum class ShutdownMode { kNone, kShutDown, kRestart };

struct UpdateInfo {
  std::int32_t Index = 0;
  ShutdownMode ShutDown = ShutdownMode::kNone;
  std::int32_t CopyFiles = 0;
  std::int32_t ExecuteFiles = 0;
  std::int32_t NewFolders = 0;
  std::int32_t COMRegister = 0;
  std::int32_t Fonts = 0;
  std::int32_t UpdateVersion = 0;
  std::string AppPath;
  std::string EndUpdateMessage;
  bool WriteErrorLogfile = false;
  bool WriteLogfile = false;
  bool ShowProgressBar = false;
  std::int32_t BreakTime = 0;
  // The client a signed update is meant for (the <Client> of ZarnVersion<Client>.ini).
  std::string Client;
};

enum ValueKind : std::int32_t {
  kValueText = 0,
  kValueNumber = 1,
  kValueSwitch = 2,
  kValueShutdownMode = 3,
};

// What ReadUpdateValue gives for each kind: a text, a number, a switch, a shutdown mode.
using UpdateValue = std::variant<std::string, std::int32_t, bool, ShutdownMode>;

// The longest Update.ini a run reads for a client that checks signatures (and for any update
// with a list of hashes): a descriptor is small, and a bigger one is refused, not read on.
constexpr std::size_t kMaxDescriptorBytes = 1024 * 1024;

// Client version file keys for ReadClientValue.
constexpr std::int32_t kClientServerpath = 1;
constexpr std::int32_t kClientClientversion = 2;
constexpr std::int32_t kClientLanguage = 3;

// The clients found by one run: the version files in the order the directory listed them, and
// for each one its client record and its update record at the same index.
struct ClientRecords {
  std::vector<std::string> versionFileNames;
  std::vector<ClientInfo> clients;
  std::vector<UpdateInfo> updates;
  // The Update.ini of each pending client as it was read for its [Update] keys: its lists come
  // from this same version of the file. None for a client that is not pending.
  std::vector<std::optional<ProfileSnapshot>> descriptors;

  std::int32_t Count() const { return static_cast<std::int32_t>(clients.size()); }
  // A client is pending when its installed version is below the one its update folder offers.
  bool IsPending(std::int32_t index) const;
};

// Lists the version files of the Windows directory and reads their records (LoadClients).
ClientRecords FindClients();
// Reads a client and an update record for every version file name, in their order: each version
// file and each Update.ini is read once, and every value comes from that one read.
void LoadClients(ClientRecords& records);
// The PublicKey value of a version file, whole: no 299-character cut, quotes and blanks around
// it dropped. Empty when there is none.
std::string ReadPublicKeyValue(const ProfileSnapshot& versionFile);
// The <Client> part of a version file's name ZarnVersion<Client>.ini.
std::string ClientNameOf(const std::string& versionFileName);
// The forms that read their file themselves, and the forms over a file already read.
std::string ReadClientValue(const std::string& fileName, std::int32_t kind);
std::string ReadClientValue(const ProfileSnapshot& versionFile, std::int32_t kind);
void ReadUpdateInfo(UpdateInfo& update, std::int32_t index, const std::string& serverPath);
void ReadUpdateInfo(UpdateInfo& update, std::int32_t index, const ProfileSnapshot& descriptor);
UpdateValue ReadUpdateValue(const std::string& serverPath, const std::string& key, ValueKind kind);
UpdateValue ReadUpdateValue(const ProfileSnapshot& descriptor, const std::string& key,
                            ValueKind kind);
// The descriptor of a client's update folder.
std::string DescriptorPath(const std::string& serverPath);
// What the run makes of a raw (read, trimmed) text of the [Update] key of that kind.
UpdateValue InterpretUpdateValue(const std::string& key, ValueKind kind, const std::string& raw);

// The [Update] keys in reading order with their kinds; number keys name their field.
struct UpdateKeyKind {
  const char* key;
  ValueKind kind;
  std::int32_t UpdateInfo::*number;
};
std::vector<UpdateKeyKind> UpdateKeyKinds();

// The version file names of a Windows directory, in the order the listing gives them.
std::vector<std::string> ListVersionFiles(const std::string& windowsDir);

// An optional sign and decimal digits within the 32-bit range; anything else is no number.
bool ParseNumber(const std::string& text, std::int32_t& value);

}  // namespace zarn

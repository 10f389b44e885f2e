#include "check/signing.h"

#include <filesystem>
#include <set>
#include <system_error>
#include <variant>

#include "check/folder_check.h"
#include "platform/win32api.h"
#include "settings/ansi_text.h"
#include "settings/placeholders.h"
#include "trust/manifest.h"
#include "trust/public_keys.h"
#include "trust/sha256.h"
#include "trust/signature.h"
#include "trust/signing_key.h"
#include "update/action_lists.h"
#include "update/records.h"

namespace zarn::check {
namespace {

constexpr int kFailed = 2;
const char* const kUpdate = "Update";
const char* const kDescriptor = "Update.ini";
// A key file is a few hundred bytes.
constexpr std::size_t kMaxKeyFileBytes = 64 * 1024;

std::string Joined(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
  return folder + "\\" + name;
}

enum class Read { kRead, kMissing, kTooLarge, kFailed };

// A whole file through the seam, at most maxBytes.
Read ReadWhole(const std::string& path, std::size_t maxBytes, std::string* bytes) {
  const HANDLE file =
      Api().CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = Api().GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Read::kMissing
                                                                          : Read::kFailed;
  }
  std::string out;
  char buffer[65536];
  Read result = Read::kRead;
  while (true) {
    DWORD got = 0;
    if (!Api().ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      result = Read::kFailed;
      break;
    }
    if (got == 0) break;
    if (out.size() + got > maxBytes) {
      result = Read::kTooLarge;
      break;
    }
    out.append(buffer, got);
  }
  Api().CloseHandle(file);
  if (result == Read::kRead) *bytes = std::move(out);
  return result;
}

// The SHA-256 of a file, read in pieces. kMissing when there is no such file.
Read HashFile(const std::string& path, Sha256Digest* digest) {
  const HANDLE file =
      Api().CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = Api().GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Read::kMissing
                                                                          : Read::kFailed;
  }
  Sha256Hasher hasher;
  std::string buffer(1 << 20, '\0');
  bool ok = true;
  while (ok) {
    DWORD got = 0;
    ok = Api().ReadFile(file, &buffer[0], static_cast<DWORD>(buffer.size()), &got, nullptr) != 0;
    if (!ok || got == 0) break;
    ok = hasher.Add(buffer.data(), got);
  }
  Api().CloseHandle(file);
  return ok && hasher.Finish(digest) ? Read::kRead : Read::kFailed;
}

bool WriteWhole(const std::string& path, const std::string& bytes, DWORD disposition) {
  const HANDLE file = Api().CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = Api().WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                  nullptr) != 0 &&
                  written == bytes.size();
  return Api().CloseHandle(file) != 0 && ok;
}

// The name of a file of the folder as the folder spells it, or empty when there is no such file.
std::string NameOnDisk(const std::string& folder, const std::string& name) {
  WIN32_FIND_DATAA data;
  const HANDLE find = Api().FindFirstFileA(Joined(folder, name).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return {};
  Api().FindClose(find);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {};
  return data.cFileName;
}

// The PublicKey value itself, or the whole line --new-key prints.
std::string KeyValue(const std::string& argument) {
  const std::string prefix = "publickey=";
  if (lowerAnsi(argument.substr(0, prefix.size())) == prefix) return argument.substr(prefix.size());
  return argument;
}

// The entries of the lines that parse on their own, each name once: what is left to check of a
// manifest a workstation refuses.
Manifest ReadableLines(const std::string& bytes) {
  Manifest readable;
  std::set<std::string> seen;
  std::size_t start = 0;
  for (int number = 1; start < bytes.size(); ++number) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    Manifest one;
    std::string why;
    if (ParseManifest(bytes.substr(start, end - start), &one, &why) && one.entries.size() == 1 &&
        seen.insert(lowerAnsi(one.entries[0].name)).second) {
      one.entries[0].line = number;
      readable.entries.push_back(one.entries[0]);
    }
    start = end + 1;
  }
  return readable;
}

// The line a workstation's reading stops at: the first that does not parse with those before it.
int FirstRefusedLine(const std::string& bytes) {
  std::size_t end = 0;
  for (int number = 1;; ++number) {
    end = bytes.find('\n', end);
    Manifest manifest;
    std::string why;
    if (end == std::string::npos || !ParseManifest(bytes.substr(0, end + 1), &manifest, &why)) {
      return number;
    }
    ++end;
  }
}

}  // namespace

bool ListedSources(const ProfileFile& descriptor, std::vector<ListedSource>* sources,
                   std::string* why) {
  sources->clear();
  std::set<std::string> seen;
  for (const ActionListKind& list : ActionListKinds()) {
    if (!list.copiesFromFolder) continue;
    std::string countKey;
    for (const UpdateKeyKind& k : UpdateKeyKinds()) {
      if (k.number == list.count) countKey = k.key;
    }
    const std::int32_t count = std::get<std::int32_t>(
        InterpretUpdateValue(countKey, kValueNumber, descriptor.Value(kUpdate, countKey)));
    if (count > kAbsurdCount) {
      *why = countKey + "=" + std::to_string(count) + " in Update.ini is no real count";
      return false;
    }
    for (std::int32_t j = 1; j <= count; ++j) {
      const std::string key = std::to_string(j);
      const std::string value = descriptor.Value(list.section, key);
      if (value.empty()) continue;
      const std::string name = FileNameOf(value);
      if (name.empty() || !seen.insert(lowerAnsi(name)).second) continue;
      sources->push_back({name, list.section, key, descriptor.LineOf(list.section, key)});
    }
  }
  return true;
}

int NewKeyCommand(const std::string& keyFile, std::FILE* out, std::FILE* err) {
  SigningKey key;
  std::string why;
  if (!GenerateSigningKey(&key, &why)) {
    std::fprintf(err, "zarncheck: %s\n", why.c_str());
    return kFailed;
  }
  // A new file only: an existing key is never overwritten. It is made readable by its owner
  // alone before the key goes in (on Windows the folder's access list decides).
  if (!WriteWhole(keyFile, "", CREATE_NEW)) {
    std::fprintf(err, "zarncheck: cannot create %s (does it exist already?)\n", keyFile.c_str());
    return kFailed;
  }
  std::error_code ec;
  std::filesystem::permissions(
      keyFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
  if (ec || !WriteWhole(keyFile, EncodePrivateKeyPem(key), OPEN_EXISTING)) {
    Api().DeleteFileA(keyFile.c_str());
    std::fprintf(err, "zarncheck: cannot write the key to %s\n", keyFile.c_str());
    return kFailed;
  }
  std::fprintf(out, "PublicKey=%s\n", EncodePublicKey(key.publicKey).c_str());
  std::fprintf(err,
               "zarncheck: private key written to %s; keep it where only you can read it, never "
               "on the share. Put the PublicKey line into [Update] of the version files.\n",
               keyFile.c_str());
  return 0;
}

int SignCommand(const std::string& keyFile, const std::string& folder, std::FILE* out,
                std::FILE* err) {
  auto fail = [&](const std::string& why) {
    std::fprintf(err, "zarncheck: %s; nothing signed\n", why.c_str());
    return kFailed;
  };
  std::string pem;
  if (ReadWhole(keyFile, kMaxKeyFileBytes, &pem) != Read::kRead) {
    return fail("cannot read the key " + keyFile);
  }
  SigningKey key;
  std::string why;
  if (!DecodePrivateKeyPem(pem, &key, &why)) return fail(keyFile + ": " + why);

  ProfileFile descriptor;
  if (!descriptor.Load(Joined(folder, kDescriptor))) return fail("no Update.ini in " + folder);
  // A signed folder is bound to its client, so that it cannot be copied into another client's
  // folder and installed there.
  if (descriptor.Value(kUpdate, "Client").empty()) {
    return fail("Update.ini has no Client= in [Update] (the <Client> of ZarnVersion<Client>.ini)");
  }
  std::vector<ListedSource> sources;
  if (!ListedSources(descriptor, &sources, &why)) return fail(why);

  std::vector<std::string> names = {kDescriptor};
  for (const ListedSource& source : sources) {
    if (lowerAnsi(source.name) == lowerAnsi(kDescriptor)) continue;
    names.push_back(source.name);
  }
  std::string manifestBytes;
  for (std::string& name : names) {
    const std::string onDisk = NameOnDisk(folder, name);
    if (onDisk.empty()) return fail("there is no file " + name + " in " + folder);
    // The name as the folder spells it, so that sha256sum -c finds it where case counts.
    name = onDisk;
    Sha256Digest digest{};
    if (HashFile(Joined(folder, name), &digest) != Read::kRead) {
      return fail("cannot read " + Joined(folder, name));
    }
    manifestBytes += ManifestLine(name, digest);
  }
  // What a workstation will read must parse: a name it would refuse is refused here.
  Manifest manifest;
  if (!ParseManifest(manifestBytes, &manifest, &why)) return fail(why);
  std::string signature;
  if (!SignData(key, manifestBytes, &signature, &why)) return fail(why);
  const std::string manifestPath = Joined(folder, kManifestName);
  const std::string signaturePath = Joined(folder, kSignatureName);
  if (!WriteWhole(manifestPath, manifestBytes, CREATE_ALWAYS) ||
      !WriteWhole(signaturePath, signature, CREATE_ALWAYS)) {
    return fail("cannot write " + manifestPath + " and " + signaturePath);
  }
  std::fprintf(out, "%s: %d file(s) signed\n", manifestPath.c_str(),
               static_cast<int>(names.size()));
  std::fprintf(out, "%s\n", signaturePath.c_str());
  return 0;
}

void CheckSignedFiles(const std::string& folder, const std::string& shownFolder,
                      const ProfileFile& descriptor, const std::string& publicKey,
                      std::vector<Finding>* findings, bool* verified) {
  *verified = false;
  const bool withKey = !publicKey.empty();
  const std::string manifestShown = Shown(shownFolder, kManifestName);
  const std::string descriptorShown = Shown(shownFolder, kDescriptor);
  auto add = [&](FindingKind kind, const std::string& file, int line, const std::string& section,
                 const std::string& key, const std::string& runDoes, const std::string& meant) {
    findings->push_back({kind, file, line, section, key, runDoes, meant});
  };
  const std::string remake = "the folder signed again: zarncheck --sign KEY " + shownFolder;
  if (withKey && descriptor.Value(kUpdate, "Client").empty()) {
    add(FindingKind::kClientMissing, descriptorShown, 1, kUpdate, "Client",
        "Update.ini has no Client= in [Update]: a workstation with a PublicKey refuses the "
        "update.",
        "`Client=` the <Client> of the workstations' ZarnVersion<Client>.ini");
  }
  std::string manifestBytes;
  const Read read = ReadWhole(Joined(folder, kManifestName), kMaxManifestBytes, &manifestBytes);
  if (read != Read::kRead) {
    if (withKey || read != Read::kMissing) {
      add(read == Read::kMissing ? FindingKind::kSignatureRefused : FindingKind::kManifestRefused,
          manifestShown, 1, "", "",
          read == Read::kMissing    ? "Update.sha256 missing: a workstation with a PublicKey "
                                      "refuses the update."
          : read == Read::kTooLarge ? "Update.sha256 is larger than 1 MB: a workstation refuses "
                                      "the update."
                                    : "Update.sha256 cannot be read: a workstation refuses the "
                                      "update.",
          remake);
    }
    return;
  }
  Manifest manifest;
  std::string why;
  if (!ParseManifest(manifestBytes, &manifest, &why)) {
    add(FindingKind::kManifestRefused, manifestShown, FirstRefusedLine(manifestBytes), "", "",
        why + ": a workstation refuses the update.", remake);
    // The files are still checked against the lines that read well, so that one pass shows
    // everything to mend.
    manifest = ReadableLines(manifestBytes);
  }
  if (withKey) {
    std::vector<PublicKey> keys;
    std::string signature;
    const Read sigRead = ReadWhole(Joined(folder, kSignatureName), kMaxSignatureBytes, &signature);
    if (!DecodePublicKeys(KeyValue(publicKey), &keys, &why)) {
      why = "the key given: " + why;
    } else if (sigRead == Read::kMissing) {
      why = std::string(kSignatureName) + " missing";
    } else if (sigRead != Read::kRead) {
      why = std::string(kSignatureName) + " is no valid signature";
    } else if (VerifySignature(keys, manifestBytes, signature, &why)) {
      *verified = true;
    }
    if (!*verified) {
      add(FindingKind::kSignatureRefused, Shown(shownFolder, kSignatureName), 1, "", "",
          why + ": a workstation with this PublicKey refuses the update.", remake);
    }
  }
  // Every file a workstation checks: Update.ini, then the sources in list order.
  std::vector<ListedSource> sources;
  if (!ListedSources(descriptor, &sources, &why)) sources.clear();
  sources.insert(sources.begin(), ListedSource{kDescriptor, "", "", 0});
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const ListedSource& source = sources[i];
    const std::string& name = source.name;
    if (i > 0 && lowerAnsi(name) == lowerAnsi(kDescriptor)) continue;
    const ManifestEntry* entry = manifest.Find(name);
    if (entry == nullptr) {
      // Named at the entry that lists it; Update.ini itself at the manifest.
      add(FindingKind::kNotInManifest, i == 0 ? manifestShown : descriptorShown,
          i == 0 ? 1 : source.line, source.section, source.key,
          name + " is not in Update.sha256: a workstation refuses the update.", remake);
      continue;
    }
    Sha256Digest digest{};
    const Read hashed = HashFile(Joined(folder, name), &digest);
    if (hashed == Read::kRead && digest == entry->digest) continue;
    add(FindingKind::kHashMismatch, manifestShown, entry->line, "", "",
        hashed == Read::kMissing
            ? name + " is in Update.sha256 but not in the folder: a workstation refuses the update."
            : name +
                  " does not match its hash in Update.sha256 (changed after signing, or still "
                  "being uploaded): a workstation installs nothing of the update and tries "
                  "again at the next run.",
        hashed == Read::kMissing ? name + " put into the folder" : remake);
  }
}

}  // namespace zarn::check

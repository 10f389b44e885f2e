#include "support/FolderAccess.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <memory>

namespace zarn::test {
namespace {

struct LocalFreeDeleter {
  void operator()(void* memory) const { ::LocalFree(memory); }
};

constexpr ACCESS_MASK kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                     FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | DELETE |
                                     WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

std::string SidText(PSID sid) {
  LPSTR text = nullptr;
  if (!::ConvertSidToStringSidA(sid, &text)) return "?";
  const std::string result = text;
  ::LocalFree(text);
  return result;
}

std::string ProcessUser() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return "";
  BYTE buffer[512];
  DWORD size = 0;
  std::string user;
  if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
    user = SidText(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
  }
  ::CloseHandle(token);
  return user;
}

bool Trusted(const std::string& sid) {
  return sid == "S-1-5-18" || sid == "S-1-5-32-544" || sid == ProcessUser();
}

}  // namespace

FolderAccess ReadFolderAccess(const fs::path& folder) {
  FolderAccess access;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (::GetNamedSecurityInfoA(folder.string().c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &raw) != ERROR_SUCCESS) {
    return access;
  }
  std::unique_ptr<void, LocalFreeDeleter> descriptor(raw);
  access.read = true;
  access.ownerTrusted = owner != nullptr && Trusted(SidText(owner));
  LPSTR text = nullptr;
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorA(
          raw, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text,
          nullptr)) {
    access.shown = text;
    ::LocalFree(text);
  }
  if (dacl == nullptr) {
    access.othersWriting.push_back("everyone (no access list)");
    return access;
  }
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!::GetAce(dacl, i, &entry)) continue;
    const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0 || header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      continue;
    }
    const ACCESS_ALLOWED_ACE* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    const std::string sid = SidText(const_cast<DWORD*>(&allowed->SidStart));
    if ((allowed->Mask & kWriteRights) != 0 && !Trusted(sid)) access.othersWriting.push_back(sid);
  }
  return access;
}

bool MakeFolderOpenToAll(const fs::path& folder) {
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                              &raw, nullptr)) {
    return false;
  }
  std::unique_ptr<void, LocalFreeDeleter> descriptor(raw);
  SECURITY_ATTRIBUTES security = {sizeof security, raw, FALSE};
  std::error_code ec;
  fs::create_directories(folder.parent_path(), ec);
  // Wine makes the folder with its umask whatever the list asks for, and shows Everyone's
  // rights from the mode bits: read and execute only. Such a folder is not open to all.
  return ::CreateDirectoryA(folder.string().c_str(), &security) != 0 &&
         !ReadFolderAccess(folder).othersWriting.empty();
}

bool MakeFolderLink(const fs::path& link, const fs::path& target) {
  std::error_code ec;
  fs::create_directory_symlink(target, link, ec);
  return !ec;
}

// Wine keeps no owner of its own for a file: it shows the process's account for every one.
bool GiveFolderAway(const fs::path&) { return false; }

}  // namespace zarn::test

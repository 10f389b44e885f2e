// The Windows build's private folders: made with a protected access list (SYSTEM and
// Administrators full control, and the run's own account when it runs without administrator
// rights), opened without following a reparse point, and judged by the owner and the access list
// read through that one handle. The security functions of advapi32 are bound on first use, as
// lazy_imports.h binds the others: a run that never spools loads no advapi32.
#include "platform/private_folder.h"

#include <memory>
#include <string>

#include "platform/scoped_handle.h"
#include "lazy_imports.h"

#include <aclapi.h>
#include <sddl.h>

namespace zarn {
namespace {

namespace lazy {
using win32::LazyProc;
const LazyProc<decltype(&::OpenProcessToken)> OpenProcessToken{"advapi32.dll", "OpenProcessToken"};
const LazyProc<decltype(&::GetTokenInformation)> GetTokenInformation{"advapi32.dll",
                                                                     "GetTokenInformation"};
const LazyProc<decltype(&::ConvertSidToStringSidA)> ConvertSidToStringSidA{
    "advapi32.dll", "ConvertSidToStringSidA"};
const LazyProc<decltype(&::ConvertStringSecurityDescriptorToSecurityDescriptorA)>
    ConvertStringSecurityDescriptorToSecurityDescriptorA{
        "advapi32.dll", "ConvertStringSecurityDescriptorToSecurityDescriptorA"};
const LazyProc<decltype(&::GetSecurityInfo)> GetSecurityInfo{"advapi32.dll", "GetSecurityInfo"};
const LazyProc<decltype(&::SetSecurityInfo)> SetSecurityInfo{"advapi32.dll", "SetSecurityInfo"};
const LazyProc<decltype(&::IsWellKnownSid)> IsWellKnownSid{"advapi32.dll", "IsWellKnownSid"};
const LazyProc<decltype(&::EqualSid)> EqualSid{"advapi32.dll", "EqualSid"};
const LazyProc<decltype(&::GetAce)> GetAce{"advapi32.dll", "GetAce"};
const LazyProc<decltype(&::GetSecurityDescriptorDacl)> GetSecurityDescriptorDacl{
    "advapi32.dll", "GetSecurityDescriptorDacl"};
}  // namespace lazy

struct LocalFreeDeleter {
  void operator()(void* memory) const { ::LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreeDeleter>;

// Every right that changes the folder, its entries or its protection.
constexpr ACCESS_MASK kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                     FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | DELETE |
                                     WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// The run's account as the token names it; empty when the token cannot be read.
struct Account {
  std::unique_ptr<BYTE[]> buffer;
  PSID sid = nullptr;
};

Account CurrentUser() {
  Account user;
  HANDLE token = nullptr;
  if (!lazy::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return user;
  ScopedHandle owned(token);
  DWORD size = 0;
  lazy::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return user;
  user.buffer.reset(new BYTE[size]);
  if (lazy::GetTokenInformation(token, TokenUser, user.buffer.get(), size, &size)) {
    user.sid = reinterpret_cast<TOKEN_USER*>(user.buffer.get())->User.Sid;
  }
  return user;
}

// SYSTEM, the Administrators group and the run's own account: the only ones trusted with the
// folder.
bool IsTrusted(PSID sid, const Account& user) {
  return lazy::IsWellKnownSid(sid, WinLocalSystemSid) ||
         lazy::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
         (user.sid != nullptr && lazy::EqualSid(sid, user.sid));
}

// The protected access list: nothing inherited from the parent (whose list lets every user
// create files in the folders below it).
LocalMemory PrivateDescriptor(const Account& user) {
  std::string sddl = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  // A run without administrator rights must reach its own folder.
  if (!RunIsPrivileged() && user.sid != nullptr) {
    LPSTR text = nullptr;
    if (lazy::ConvertSidToStringSidA(user.sid, &text)) {
      sddl += std::string("(A;OICI;FA;;;") + text + ")";
      ::LocalFree(text);
    }
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!lazy::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                                  &descriptor, nullptr)) {
    return nullptr;
  }
  return LocalMemory(descriptor);
}

bool OthersMayWrite(PACL dacl, const Account& user) {
  // No access list at all lets everyone in.
  if (dacl == nullptr) return true;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!lazy::GetAce(dacl, i, &entry)) return true;
    const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
    // An entry only for what is made below the folder does not apply to the folder itself.
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return true;  // an allowing kind not read here
    const ACCESS_ALLOWED_ACE* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    if ((allowed->Mask & kWriteRights) == 0) continue;
    if (!IsTrusted(const_cast<DWORD*>(&allowed->SidStart), user)) return true;
  }
  return false;
}

PrivateFolderState Check(const std::string& path, const Account& user) {
  // The folder itself, never what a link points to; write access to its list only if granted.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE handle = ::CreateFileA(path.c_str(), READ_CONTROL | WRITE_DAC, share, nullptr,
                                OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    handle =
        ::CreateFileA(path.c_str(), READ_CONTROL, share, nullptr, OPEN_EXISTING, flags, nullptr);
  }
  ScopedHandle folder(handle);
  if (!folder.valid()) return PrivateFolderState::kCannotCreate;
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(folder.get(), &info)) return PrivateFolderState::kCannotCreate;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return PrivateFolderState::kIsLink;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return PrivateFolderState::kCannotCreate;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (lazy::GetSecurityInfo(folder.get(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &raw) != ERROR_SUCCESS) {
      return PrivateFolderState::kCannotCreate;
    }
    const LocalMemory descriptor(raw);
    if (owner == nullptr || !IsTrusted(owner, user)) return PrivateFolderState::kForeignOwner;
    if (!OthersMayWrite(dacl, user)) return PrivateFolderState::kReady;
    if (attempt > 0) break;
    // Ours, and open to others (an earlier version made it with its parent's list): given the
    // protected list, through the handle that was checked, then read again.
    const LocalMemory wanted = PrivateDescriptor(user);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL wantedDacl = nullptr;
    if (wanted == nullptr ||
        !lazy::GetSecurityDescriptorDacl(wanted.get(), &present, &wantedDacl, &defaulted) ||
        lazy::SetSecurityInfo(folder.get(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, wantedDacl, nullptr) != ERROR_SUCCESS) {
      break;
    }
  }
  return PrivateFolderState::kOthersMayWrite;
}

}  // namespace

PrivateFolderState MakePrivateFolder(const std::string& path) {
  std::string trimmed = path;
  while (!trimmed.empty() && (trimmed.back() == '\\' || trimmed.back() == '/')) trimmed.pop_back();
  if (trimmed.empty()) return PrivateFolderState::kCannotCreate;
  const Account user = CurrentUser();
  const LocalMemory descriptor = PrivateDescriptor(user);
  if (descriptor == nullptr) return PrivateFolderState::kCannotCreate;
  SECURITY_ATTRIBUTES security = {sizeof security, descriptor.get(), FALSE};
  // Each missing level is made with the protected list; existing parents are left as they are.
  // A drive ("C:") or a share's server and name ("\\server\share") are never made.
  std::size_t start = 0;
  if (trimmed.rfind("\\\\", 0) == 0) {
    start = trimmed.find('\\', 2);
    if (start != std::string::npos) start = trimmed.find('\\', start + 1);
    if (start == std::string::npos) start = trimmed.size();
  } else if (trimmed.size() >= 2 && trimmed[1] == ':') {
    start = 2;
  }
  for (std::size_t at = trimmed.find_first_of("\\/", start + 1);;
       at = trimmed.find_first_of("\\/", at + 1)) {
    const std::string prefix = at == std::string::npos ? trimmed : trimmed.substr(0, at);
    if (!::CreateDirectoryA(prefix.c_str(), &security) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
      return PrivateFolderState::kCannotCreate;
    }
    if (at == std::string::npos) break;
  }
  return Check(trimmed, user);
}

bool RunIsPrivileged() {
  HANDLE token = nullptr;
  if (!lazy::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  ScopedHandle owned(token);
  // SYSTEM's token is elevated as well. A system without the question (before Vista) answers
  // no: the run then keeps its folders in the user's own, which is safe either way.
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  return lazy::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
         elevation.TokenIsElevated != 0;
}

}  // namespace zarn

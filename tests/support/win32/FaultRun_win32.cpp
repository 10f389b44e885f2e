#include "support/FaultRun.h"

namespace zarn::test {

std::string UnprivilegedUnavailableReason() {
  // Wine runs the test as root, and Wine as root writes to read-only files and folders too; the
  // refusal needs the program under Wine in a prefix of its own owned by another user, which a
  // script outside this test program sets up (Wine cannot wait for a Unix child of its own).
  return "the Windows build runs under Wine as root, which no read-only file or folder refuses;"
         " the tests Faults.*RunningAsNobodyUnderWine (tests/nobody_wine) show this refusal"
         " with the program under Wine as the user nobody";
}

void GiveToUnprivileged(const fs::path&) {}

void SetMode(const fs::path& path, unsigned mode) {
  // Windows knows only the read-only attribute: no write bit for the owner sets it.
  fs::permissions(path, (mode & 0200) != 0 ? fs::perms::owner_write : fs::perms::none,
                  (mode & 0200) != 0 ? fs::perm_options::add : fs::perm_options::replace);
}

RunResult RunUnprivileged(const fs::path&, const std::map<std::string, std::string>&, int,
                          const fs::path&) {
  return {};
}

std::string KillUnavailableReason() {
  // The profile write of Windows (and Wine) rewrites the version file in place, so a kill in
  // the middle can leave it cut short there; only the host's write-back replaces it whole.
  return "the system's own profile write rewrites the file in place on Windows";
}

KillResult RunKilledAfter(const fs::path&, const std::map<std::string, std::string>&,
                          std::chrono::microseconds, const fs::path&) {
  return {};
}

}  // namespace zarn::test

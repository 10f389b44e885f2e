// Refusals of the profile calls, which only an unprivileged user meets: root is refused nothing.
// Host build: each call runs in a child process that drops to nobody:nogroup without
// supplementary groups, as setpriv --reuid=nobody --regid=nogroup --clear-groups does.
// Windows build: Wine would need a prefix of its own owned by that user, so these cases run on
// the host only, and the Windows build reports them as skipped.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/win32api.h"
#include "support/TestSupport.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;

// Runs call in a child process as nobody and returns its result (the child's exit code).
int AsNobody(const std::function<int()>& call) {
  const passwd* pw = ::getpwnam("nobody");
  const group* gr = ::getgrnam("nogroup");
  if (pw == nullptr || gr == nullptr) return -2;
  const uid_t uid = pw->pw_uid;
  const gid_t gid = gr->gr_gid;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
        ::setresuid(uid, uid, uid) != 0) {
      ::_exit(100);
    }
    ::_exit(call());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string kBefore = "[Update]\r\nClientversion=41\r\n";

TEST(ProfileRefusal, AsUnprivilegedUserAFileThatCannotBeWrittenStaysAsItWas) {
  struct Case {
    const char* name;
    fs::perms folder;
    bool file;  // whether the profile exists before
    fs::perms mode;
    int ret;  // WritePrivateProfileStringA's result in the child
  };
  const auto all = fs::perms::all;
  const auto rw = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
  const auto r = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const auto rwx = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                   fs::perms::others_read | fs::perms::others_exec;
  const Case cases[] = {
      {"read-only file in a writable folder", all, true, r, FALSE},
      {"file of another user", all, true, r | fs::perms::owner_write, FALSE},
      // Windows would edit such a file in place; the host only ever replaces a profile whole,
      // and refuses rather than leave a half-written one behind.
      {"writable file in a folder the user cannot write", rwx, true, rw, FALSE},
      {"missing file in a folder the user cannot write", rwx, false, rw, FALSE},
      {"writable file in a writable folder", all, true, rw, TRUE},
  };
  test::ScopedTempDir dir;
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir.path() / ("case" + std::to_string(index++));
    fs::create_directories(folder);
    const fs::path file = folder / "ZarnVersionTool.ini";
    if (c.file) {
      test::WriteBytes(file, kBefore);
      fs::permissions(file, c.mode);
    }
    fs::permissions(folder, c.folder);
    const std::string path = test::ProgramPath(file);

    const int ret = AsNobody([&path] {
      return Api().WritePrivateProfileStringA("Update", "Clientversion", "42", path.c_str());
    });
    EXPECT_EQ(ret, c.ret);
    if (!c.file) {
      EXPECT_FALSE(fs::exists(file));
    } else if (c.ret) {
      EXPECT_EQ(test::ReadBytes(file), "[Update]\r\nClientversion=42\r\n");
      EXPECT_EQ(fs::status(file).permissions(), c.mode) << "the file keeps its mode";
    } else {
      EXPECT_EQ(test::ReadBytes(file), kBefore);
      EXPECT_EQ(fs::status(file).permissions(), c.mode);
    }
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      (void)entry;
      ++entries;
    }
    EXPECT_EQ(entries, c.file ? 1u : 0u) << "no temporary file is left";
  }
}

TEST(ProfileRefusal, AsUnprivilegedUserAnUnreadableFileReadsAsMissing) {
  test::ScopedTempDir dir;
  const fs::path file = dir.path() / "Update.ini";
  test::WriteBytes(file, "[Update]\r\nUpdateVersion=7\r\n");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  const std::string path = test::ProgramPath(file);
  // The child exits with the count the call returns.
  const int count = AsNobody([&path] {
    char value[32];
    return static_cast<int>(Api().GetPrivateProfileStringA("Update", "UpdateVersion", "", value,
                                                           sizeof value, path.c_str()));
  });
  EXPECT_EQ(count, 0);
  // The same call as root sees the value, so the refusal was the reason.
  char value[32];
  EXPECT_EQ(Api().GetPrivateProfileStringA("Update", "UpdateVersion", "", value, sizeof value,
                                           path.c_str()),
            1u);
}

}  // namespace
}  // namespace zarn

#else

TEST(ProfileRefusal, AsUnprivilegedUserNeedsTheHostBuild) {
  GTEST_SKIP() << "a refusal needs an unprivileged user; under Wine that needs a prefix of its "
                  "own owned by that user, so these cases run in the host build";
}

#endif

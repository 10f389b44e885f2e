// The write probe over real files: it answers whether the file may be written, and leaves the
// file exactly as it was, bytes and time stamp, and creates nothing. A refusal by rights needs a
// run as an unprivileged user; the end-to-end suites show that one (e2e_faults, nobody_wine).
#include <gtest/gtest.h>

#include <chrono>

#include "platform/scoped_handle.h"
#include "platform/win32api.h"
#include "support/TestSupport.h"
#include "system/write_probe.h"

namespace zarn {
namespace {

using test::ProgramPath;
using test::ReadBytes;
using test::ScopedTempDir;
using test::WriteBytes;
using test::fs::path;

constexpr char kVersionText[] = "[Update]\r\nServerpath=\\\\server\\x\r\nClientversion=41\r\n";

TEST(WriteProbe, WritableFileKeepsItsBytesAndItsTimeStamp) {
  ScopedTempDir dir;
  const path file = dir.path() / "ZarnVersionTool.ini";
  WriteBytes(file, kVersionText);
  // A time stamp well in the past, so that any write or touch would show.
  const auto past = test::fs::last_write_time(file) - std::chrono::hours(24 * 400);
  test::fs::last_write_time(file, past);

  const WriteProbe probe = ProbeWrite(ProgramPath(file));

  EXPECT_TRUE(probe.writable);
  EXPECT_EQ(probe.error, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(ReadBytes(file), kVersionText);
  EXPECT_EQ(test::fs::last_write_time(file), past);
  EXPECT_EQ(test::fs::file_size(file), sizeof kVersionText - 1);
}

TEST(WriteProbe, WhatIsNoWritableFileIsRefusedAndNothingIsCreated) {
  struct Case {
    const char* name;
    const char* relative;  // below the temporary folder
    DWORD error;
  };
  const Case cases[] = {
      {"missing file", "ZarnVersionGone.ini", ERROR_FILE_NOT_FOUND},
      {"missing folder above it", "gone\\ZarnVersionGone.ini", ERROR_PATH_NOT_FOUND},
      {"a folder", "folder", ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    test::fs::create_directory(dir.path() / "folder");
    const auto before = test::Snapshot(dir.path());

    const WriteProbe probe = ProbeWrite(dir.str() + "\\" + c.relative);

    EXPECT_FALSE(probe.writable);
    EXPECT_EQ(probe.error, c.error);
    EXPECT_EQ(test::Snapshot(dir.path()), before);
  }
}

TEST(WriteProbe, ReadersOfTheFileAreNoReasonToRefuseButAHolderWithoutWriteSharingIsOnWindows) {
  struct Case {
    const char* name;
    DWORD holderShares;
    bool writableOnWindows;
  };
  const Case cases[] = {
      {"reader sharing everything", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
      {"reader sharing read only", FILE_SHARE_READ, false},
      {"reader sharing nothing", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const path file = dir.path() / "ZarnVersionTool.ini";
    WriteBytes(file, kVersionText);
    ScopedHandle holder(Api().CreateFileA(ProgramPath(file).c_str(), GENERIC_READ, c.holderShares,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder.valid());

    const WriteProbe probe = ProbeWrite(ProgramPath(file));

    if (test::IsWindowsBuild()) {
      EXPECT_EQ(probe.writable, c.writableOnWindows);
      EXPECT_EQ(probe.error,
                static_cast<DWORD>(c.writableOnWindows ? ERROR_SUCCESS : ERROR_SHARING_VIOLATION));
    } else {
      // POSIX has no share modes: a holder keeps no one out.
      EXPECT_TRUE(probe.writable);
    }
    holder.Close();  // a holder that shares nothing keeps this reader out too
    EXPECT_EQ(ReadBytes(file), kVersionText);
  }
}

}  // namespace
}  // namespace zarn

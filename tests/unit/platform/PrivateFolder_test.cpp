// The program's private folders (the log spool, the staging of verified files): made so that
// only SYSTEM, the administrators and the run's own account may change them, and refused when
// they are a link or belong to another account. Read back as the system shows them: the
// security descriptor on the Windows build, owner and mode on the host.
#include <gtest/gtest.h>

#include "platform/private_folder.h"
#include "support/FolderAccess.h"
#include "support/TestSupport.h"

namespace zarn {
namespace {

using test::fs::path;

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += item + " ";
  return text;
}

// Made where nothing was, parents and all; made again, it is found as it was left.
TEST(PrivateFolder, MadeWithParentsSoThatOnlyTrustedAccountsMayWriteIt) {
  test::ScopedTempDir tmp;
  const path folder = tmp.path() / "ZarnUpdate" / "LogSpool";
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt == 0 ? "made" : "found");
    ASSERT_EQ(MakePrivateFolder(test::ProgramPath(folder)), PrivateFolderState::kReady);
    ASSERT_TRUE(test::fs::is_directory(folder));
    for (const path& made : {folder, folder.parent_path()}) {
      const test::FolderAccess access = test::ReadFolderAccess(made);
      SCOPED_TRACE(made.string() + ": " + access.shown);
      ASSERT_TRUE(access.read);
      EXPECT_TRUE(access.ownerTrusted);
      // Wine shows an access list made from the file's mode bits, not the list the program set:
      // it shows that Users and Everyone may not write, not the entries of SYSTEM and
      // Administrators, which only Windows keeps.
      EXPECT_EQ(Joined(access.othersWriting), "");
    }
  }
}

// A folder of ours that others may write (an earlier version made the spool folder with its
// parent's list, which lets every user create files) is closed again, not refused: refusing it
// would leave every workstation updated from that version without a spool.
TEST(PrivateFolder, OursOpenToOthersIsClosedAgain) {
  test::ScopedTempDir tmp;
  const path folder = tmp.path() / "ZarnUpdate" / "LogSpool";
  if (!test::MakeFolderOpenToAll(folder)) {
    // Wine makes a folder with its umask, whatever access list the program asks for, and shows
    // Everyone read and execute only: it cannot show a folder open to all that the run closes.
    // Windows does (Everyone full control, then the protected list).
    ASSERT_TRUE(test::IsWindowsBuild());
    GTEST_SKIP() << "Wine makes no folder open to every account";
  }
  const test::FolderAccess before = test::ReadFolderAccess(folder);
  ASSERT_NE(Joined(before.othersWriting), "") << before.shown;  // the premise holds
  EXPECT_EQ(MakePrivateFolder(test::ProgramPath(folder)), PrivateFolderState::kReady);
  const test::FolderAccess after = test::ReadFolderAccess(folder);
  EXPECT_EQ(Joined(after.othersWriting), "") << after.shown;
}

// A link is never followed, and what it points to is left as it was; a file where the folder
// should be, or a parent that cannot be made, is no folder.
TEST(PrivateFolder, LinkFileOrUnmakeableParentIsRefused) {
  test::ScopedTempDir tmp;
  const path target = tmp.path() / "elsewhere";
  test::fs::create_directories(target);
  test::WriteBytes(tmp.path() / "file", "x");

  const path link = tmp.path() / "link";
  if (test::MakeFolderLink(link, target)) {
    const auto before = test::Snapshot(target);
    EXPECT_EQ(MakePrivateFolder(test::ProgramPath(link)), PrivateFolderState::kIsLink);
    EXPECT_EQ(test::Snapshot(target), before);
  } else {
    // Wine 8 makes no symbolic links for a Windows program (Windows makes them with the right
    // to, and the folder is then refused as kIsLink); the host build shows the refusal.
    EXPECT_TRUE(test::IsWindowsBuild());
  }
  EXPECT_EQ(MakePrivateFolder(test::ProgramPath(tmp.path() / "file")),
            PrivateFolderState::kCannotCreate);
  EXPECT_EQ(MakePrivateFolder(test::ProgramPath(tmp.path() / "file" / "below")),
            PrivateFolderState::kCannotCreate);
  EXPECT_EQ(MakePrivateFolder(""), PrivateFolderState::kCannotCreate);
}

// A folder another account owns is refused, even one that only it may write.
TEST(PrivateFolder, FolderOfAnotherAccountIsRefused) {
  test::ScopedTempDir tmp;
  const path folder = tmp.path() / "theirs";
  test::fs::create_directories(folder);
  if (!test::GiveFolderAway(folder)) {
    // Wine shows the process's own account as the owner of every file, whoever owns it on the
    // host, so it cannot show this refusal; Windows does (kForeignOwner).
    ASSERT_TRUE(test::IsWindowsBuild());
    GTEST_SKIP() << "Wine shows every file as the process's own";
  }
  EXPECT_EQ(MakePrivateFolder(test::ProgramPath(folder)), PrivateFolderState::kForeignOwner);
}

}  // namespace
}  // namespace zarn

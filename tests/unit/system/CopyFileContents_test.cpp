// The contents CopyFileA brings across, whichever way the copy goes: the host copies inside the
// kernel where it can and through a buffer where it cannot (an empty file, another file system,
// a file whose size only reading tells), so each of those is a case here.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/win32api.h"
#include "support/TestSupport.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;

// Bytes that differ from block to block, so a block copied twice or skipped shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  unsigned state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  return bytes;
}

TEST(CopyFileContents, ComeAcrossWholeWhateverTheSize) {
  struct Case {
    const char* name;
    std::size_t size;
    bool otherFileSystem;  // source on /dev/shm, target in the temporary folder
  };
  const Case cases[] = {
      {"empty file", 0, false},
      {"one byte", 1, false},
      {"larger than one buffer, not a multiple of it", 5 * 65536 + 3, false},
      {"several MiB", 9 * 1024 * 1024 + 7, false},
      {"from another file system", 3 * 65536 + 11, true},
      {"empty file from another file system", 0, true},
  };
  test::ScopedTempDir to;
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool shm = c.otherFileSystem && fs::is_directory("/dev/shm");
    if (c.otherFileSystem) {
      ASSERT_TRUE(shm) << "/dev/shm is needed for a second file system";
    }
    const fs::path source = (shm ? fs::path("/dev/shm") : to.path()) /
                            ("zarn-copy-source-" + std::to_string(index) + ".bin");
    const fs::path target = to.path() / ("target" + std::to_string(index++) + ".bin");
    const std::string bytes = Pattern(c.size);
    test::WriteBytes(source, bytes);
    const BOOL copied = Api().CopyFileA(test::ProgramPath(source).c_str(),
                                        test::ProgramPath(target).c_str(), FALSE);
    std::error_code ignored;
    if (shm) fs::remove(source, ignored);
    ASSERT_TRUE(copied);
    const std::string got = test::ReadBytes(target);
    EXPECT_EQ(got.size(), bytes.size());
    EXPECT_TRUE(got == bytes) << "the copy differs from its source";
  }
}

// A file that tells no size (procfs gives 0) and that the kernel will not copy by itself.
TEST(CopyFileContents, AFileOnlyReadingCanSizeComesAcross) {
  test::ScopedTempDir to;
  const fs::path target = to.path() / "cpuinfo.txt";
  ASSERT_TRUE(Api().CopyFileA(test::ProgramPath("/proc/cpuinfo").c_str(),
                              test::ProgramPath(target).c_str(), FALSE));
  const std::string got = test::ReadBytes(target);
  EXPECT_NE(got.find("processor"), std::string::npos) << "copied " << got.size() << " bytes";
}

}  // namespace
}  // namespace zarn

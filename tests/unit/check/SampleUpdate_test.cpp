// The sample update folder that the README and the demo show: its Update.ini uses every
// [Update] key and every list, both taken from the run's own tables, so a new key or list kind
// comes with its sample.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "settings/profile_snapshot.h"
#include "support/TestSupport.h"
#include "update/action_lists.h"
#include "update/records.h"

namespace zarn::test {
namespace {

// A file of the host system as the test program sees it (Wine shows "/" as drive Z:).
fs::path HostFile(const std::string& unixPath) {
  return IsWindowsBuild() ? fs::path("Z:" + unixPath) : fs::path(unixPath);
}

TEST(SampleUpdate, UsesEveryKeyAndFillsEveryList) {
  const fs::path sample = HostFile(ZARN_SOURCE_DIR) / "examples" / "update" / "Update.ini";
  const ProfileSnapshot descriptor = ProfileSnapshot::Read(ProgramPath(sample));
  ASSERT_TRUE(descriptor.Found()) << sample;
  for (const UpdateKeyKind& k : UpdateKeyKinds()) {
    EXPECT_FALSE(descriptor.Get("Update", k.key).empty()) << "the sample has no " << k.key;
  }
  UpdateInfo update;
  ReadUpdateInfo(update, 0, descriptor);
  for (const ActionListKind& list : ActionListKinds()) {
    SCOPED_TRACE(list.section);
    const std::int32_t count = update.*list.count;
    EXPECT_GE(count, 1) << "the sample does not show the list";
    for (std::int32_t j = 1; j <= count; ++j) {
      EXPECT_FALSE(descriptor.Get(list.section, std::to_string(j)).empty()) << "entry " << j;
    }
  }
}

}  // namespace
}  // namespace zarn::test

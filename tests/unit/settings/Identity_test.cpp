// GetNetUserName and GetMachineName: the buffer sizes handed in, the different counting of the
// two calls (with and without the NUL), and the empty text when the system cannot answer.
#include "settings/identity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win32api.h"
#include "support/TestSupport.h"

namespace zarn {
namespace {

using namespace std::string_literals;

// What a call of GetUserNameA or GetComputerNameA does to its arguments.
struct Answer {
  const char* name;
  BOOL ok;
  std::string written;  // bytes put into the buffer
  DWORD size;           // what *size is set to
  std::string want;
};

TEST(GetNetUserName, DropsTheCountedNul) {
  const std::string longest(254, 'u');
  const Answer cases[] = {
      {"normal", TRUE, "alice\0"s, 6, "alice"},
      {"longest name", TRUE, longest + '\0', 255, longest},
      {"failure", FALSE, "", 0, ""},
      // The buffer was too small: the size asked for comes back, and the call fails.
      {"failure with the needed size", FALSE, "", 300, ""},
  };
  for (const Answer& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedApiOverride scope;
    DWORD sizeSeen = 0;
    Api().GetUserNameA = [&](LPSTR buffer, LPDWORD size) -> BOOL {
      sizeSeen = *size;
      std::memcpy(buffer, c.written.data(), c.written.size());
      *size = c.size;
      return c.ok;
    };
    EXPECT_EQ(GetNetUserName(), c.want);
    EXPECT_EQ(sizeSeen, 255u);
  }
}

TEST(GetMachineName, TakesTheUncountedLength) {
  const Answer cases[] = {
      {"normal", TRUE, "PC1\0"s, 3, "PC1"},
      {"15 characters whole", TRUE, "ABCDEFGHIJKLMNO\0"s, 15, "ABCDEFGHIJKLMNO"},
      {"failure", FALSE, "", 16, ""},
      // A longer name does not fit the 16-byte buffer: the call fails and names the size.
      {"longer name", FALSE, "", 17, ""},
  };
  for (const Answer& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedApiOverride scope;
    DWORD sizeSeen = 0;
    Api().GetComputerNameA = [&](LPSTR buffer, LPDWORD size) -> BOOL {
      sizeSeen = *size;
      std::memcpy(buffer, c.written.data(), c.written.size());
      *size = c.size;
      return c.ok;
    };
    EXPECT_EQ(GetMachineName(), c.want);
    EXPECT_EQ(sizeSeen, 16u);
  }
}

TEST(NetNames, RealAnswersFitTheirBuffers) {
  const std::string user = GetNetUserName();
  EXPECT_FALSE(user.empty());
  EXPECT_EQ(user.find('\0'), std::string::npos);
  const std::string machine = GetMachineName();
  EXPECT_LE(machine.size(), 15u);
  EXPECT_EQ(machine.find('\0'), std::string::npos);
}

// The real call on a buffer one byte too small for the computer name fails and tells the size
// it needs, counting the NUL, on both builds: so a name longer than 15 characters gives the
// empty text in GetMachineName.
TEST(NetNames, RealComputerNameCallRefusesABufferTooSmall) {
  char buffer[64] = {};
  DWORD size = sizeof buffer;
  ASSERT_TRUE(Api().GetComputerNameA(buffer, &size));
  const DWORD length = size;
  ASSERT_GT(length, 0u);
  ASSERT_EQ(std::strlen(buffer), length);

  char small[64];
  std::memset(small, '#', sizeof small);
  DWORD smallSize = length;  // no room for the NUL
  EXPECT_FALSE(Api().GetComputerNameA(small, &smallSize));
  EXPECT_EQ(smallSize, length + 1);
}

}  // namespace
}  // namespace zarn

// The signing fixtures that the build makes with openssl (tests/trust_fixtures), read by name.
#pragma once

#include <string>

#include "support/TestSupport.h"

namespace zarn::test {

inline std::string Fixture(const std::string& name) {
  const fs::path path = fs::path(ZARN_TRUST_FIXTURES) / name;
  EXPECT_TRUE(fs::exists(path)) << path;
  return ReadBytes(path);
}

}  // namespace zarn::test

// GetEnvValue over an injected environment block (the edge cases of the name match) and over
// the process's real environment.
#include "settings/environment.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32api.h"
#include "support/TestSupport.h"

namespace zarn {
namespace {

using namespace std::string_literals;

const std::string kBlock =
    "SystemRoot=C:\\WINDOWS\0"
    "USERNAME=bob\0"
    "empty=\0"
    "Formula=a=b==c\0"
    "Dup=first\0"
    "DUP=second\0"
    "\xC4nderung=umlaut\0"
    "\0"s;

TEST(GetEnvValue, MatchesTheNameWithoutRegardToCaseAndTakesTheLastMatch) {
  struct Case {
    const char* name;
    std::string want;
  };
  const Case cases[] = {
      {"SystemRoot", "C:\\WINDOWS"},
      {"systemroot", "C:\\WINDOWS"},
      {"SYSTEMROOT", "C:\\WINDOWS"},
      {"sYsTeMrOoT", "C:\\WINDOWS"},
      // "=" must follow the name at once: a beginning of another name is no match.
      {"user", ""},
      {"System", ""},
      {"username", "bob"},
      {"empty", ""},
      {"formula", "a=b==c"},
      {"dup", "second"},
      // Accented letters follow the code page's case mapping.
      {"\xE4nderung", "umlaut"},
      {"missing", ""},
      {"SystemRoot=C:", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedApiOverride scope;
    std::string block = kBlock;
    int gets = 0;
    int frees = 0;
    Api().GetEnvironmentStringsA = [&]() -> LPCH {
      ++gets;
      return &block[0];
    };
    Api().FreeEnvironmentStringsA = [&](LPCH freed) -> BOOL {
      EXPECT_EQ(freed, &block[0]);
      ++frees;
      return TRUE;
    };
    EXPECT_EQ(GetEnvValue(c.name), c.want);
    EXPECT_EQ(gets, 1);
    EXPECT_EQ(frees, 1);
  }
}

TEST(GetEnvValue, EmptyNameDoesNotReadTheEnvironment) {
  ScopedApiOverride scope;
  int gets = 0;
  Api().GetEnvironmentStringsA = [&]() -> LPCH {
    ++gets;
    return nullptr;
  };
  EXPECT_EQ(GetEnvValue(""), "");
  EXPECT_EQ(gets, 0);
}

TEST(GetEnvValue, NoEnvironmentGivesTheEmptyText) {
  ScopedApiOverride scope;
  Api().GetEnvironmentStringsA = []() -> LPCH { return nullptr; };
  EXPECT_EQ(GetEnvValue("path"), "");
}

TEST(GetEnvValue, ReadsTheRealEnvironment) {
  test::SetEnv("ZarnTestVariable", "Wert=1");
  EXPECT_EQ(GetEnvValue("ZARNTESTVARIABLE"), "Wert=1");
  test::UnsetEnv("ZarnTestVariable");
  EXPECT_EQ(GetEnvValue("zarntestvariable"), "");
}

}  // namespace
}  // namespace zarn

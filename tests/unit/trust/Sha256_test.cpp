// SHA-256 over the platform's calls: the standard's test vectors fed in pieces of every kind, the
// digest of a file as sha256sum prints it, and every failed call turning the hash into a failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrustFixtures.h"
#include "platform/win32api.h"
#include "trust/sha256.h"

namespace zarn {
namespace {

std::string HexOf(const std::string& bytes, const std::vector<std::size_t>& pieces) {
  Sha256Hasher hasher;
  std::size_t at = 0;
  for (std::size_t piece : pieces) {
    EXPECT_TRUE(hasher.Add(bytes.data() + at, piece));
    at += piece;
  }
  EXPECT_TRUE(hasher.Add(bytes.data() + at, bytes.size() - at));
  Sha256Digest digest{};
  EXPECT_TRUE(hasher.Finish(&digest));
  return DigestHex(digest);
}

TEST(Sha256, GivesTheStandardsVectorsHoweverTheBytesArrive) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::size_t> pieces;  // sizes fed one after the other before the rest
    const char* hex;
  };
  const std::string million(1000000, 'a');
  const Case cases[] = {
      {"empty", "", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", {}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abc one byte at a time",
       "abc",
       {1, 1, 0, 1},
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two blocks",
       "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       {55, 1},
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"a million a",
       million,
       {63, 64, 65, 100000},
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HexOf(c.bytes, c.pieces), c.hex);
    Sha256Digest digest{};
    ASSERT_TRUE(Sha256Of(c.bytes, &digest));
    EXPECT_EQ(DigestHex(digest), c.hex);
  }
}

TEST(Sha256, AgreesWithTheDigestThatPythonGaveTheFixture) {
  Sha256Digest digest{};
  ASSERT_TRUE(Sha256Of(test::Fixture("data.bin"), &digest));
  EXPECT_EQ(DigestHex(digest), test::Fixture("data.sha256hex"));
}

TEST(Sha256, AnyFailedCallFailsTheHash) {
  constexpr NTSTATUS kFailure = static_cast<NTSTATUS>(0xC0000001u);
  struct Case {
    const char* name;
    void (*breakIt)(Win32Api&);
    bool addFails;  // the failure shows already when bytes are added
  };
  const Case cases[] = {
      {"provider",
       [](Win32Api& api) {
         api.BCryptOpenAlgorithmProvider = [](BCRYPT_ALG_HANDLE* h, LPCWSTR, LPCWSTR, ULONG) {
           *h = nullptr;
           return kFailure;
         };
       },
       true},
      {"create",
       [](Win32Api& api) {
         api.BCryptCreateHash = [](BCRYPT_ALG_HANDLE, BCRYPT_HASH_HANDLE* h, PUCHAR, ULONG, PUCHAR,
                                   ULONG, ULONG) {
           *h = nullptr;
           return kFailure;
         };
       },
       true},
      {"data",
       [](Win32Api& api) {
         api.BCryptHashData = [](BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG) { return kFailure; };
       },
       true},
      {"finish",
       [](Win32Api& api) {
         api.BCryptFinishHash = [](BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG) { return kFailure; };
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedApiOverride restore;
    c.breakIt(Api());
    Sha256Hasher hasher;
    EXPECT_EQ(hasher.Add("abc", 3), !c.addFails);
    Sha256Digest digest{};
    digest.fill(0x5a);
    EXPECT_FALSE(hasher.Finish(&digest));
    for (std::uint8_t byte : digest) ASSERT_EQ(byte, 0x5a) << "a failed hash left a digest";
    EXPECT_FALSE(Sha256Of("abc", &digest));
  }
}

TEST(Sha256, IsFinishedOnce) {
  Sha256Hasher hasher;
  ASSERT_TRUE(hasher.Add("abc", 3));
  Sha256Digest digest{};
  ASSERT_TRUE(hasher.Finish(&digest));
  EXPECT_FALSE(hasher.Add("d", 1));
  EXPECT_FALSE(hasher.Finish(&digest));
}

}  // namespace
}  // namespace zarn

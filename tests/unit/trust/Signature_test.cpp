// The signature over a manifest: openssl's DER read strictly into CNG's r||s (left-padded to 32
// bytes each, as one signature in 128 needs), openssl's signatures verified, the second of two
// keys verifying, and every failure (another key, other data, a failed platform call) refusing.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "TrustFixtures.h"
#include "platform/win32api.h"
#include "trust/der.h"
#include "trust/manifest.h"
#include "trust/public_keys.h"
#include "trust/signature.h"

namespace zarn {
namespace {

using test::Fixture;

std::vector<PublicKey> Keys(const std::string& value) {
  std::vector<PublicKey> keys;
  std::string why;
  EXPECT_TRUE(DecodePublicKeys(value, &keys, &why)) << why;
  return keys;
}

std::string Integer(const std::string& content) { return DerElement(kDerInteger, content); }
std::string Seq(const std::string& content) { return DerElement(kDerSequence, content); }

TEST(DerSignature, ReadsStrictDerIntoPaddedHalves) {
  const std::string r32(32, '\x11');
  const std::string s32(32, '\x22');
  const std::string high(32, '\x81');  // needs a leading zero in DER
  struct Case {
    const char* name;
    std::string der;
    bool ok;
    std::string r;  // the expected 32-byte halves
    std::string s;
  };
  const Case cases[] = {
      {"both 32 bytes", Seq(Integer(r32) + Integer(s32)), true, r32, s32},
      {"high bit with its leading zero", Seq(Integer('\0' + high) + Integer(s32)), true, high, s32},
      {"31-byte r", Seq(Integer(r32.substr(1)) + Integer(s32)), true, '\0' + r32.substr(1), s32},
      {"31-byte s", Seq(Integer(r32) + Integer(s32.substr(1))), true, r32, '\0' + s32.substr(1)},
      {"one-byte numbers", Seq(Integer("\x01") + Integer("\x7f")), true,
       std::string(31, '\0') + "\x01", std::string(31, '\0') + "\x7f"},
      {"a byte after the sequence", Seq(Integer(r32) + Integer(s32)) + '\0', false, "", ""},
      {"a byte inside after s", Seq(Integer(r32) + Integer(s32) + '\0'), false, "", ""},
      {"three numbers", Seq(Integer(r32) + Integer(s32) + Integer("\x01")), false, "", ""},
      {"one number", Seq(Integer(r32)), false, "", ""},
      {"negative r", Seq(Integer(high) + Integer(s32)), false, "", ""},
      {"superfluous leading zero", Seq(Integer('\0' + r32) + Integer(s32)), false, "", ""},
      {"zero s", Seq(Integer(r32) + Integer(std::string(1, '\0'))), false, "", ""},
      {"empty r", Seq(Integer("") + Integer(s32)), false, "", ""},
      {"33-byte r", Seq(Integer('\x01' + r32) + Integer(s32)), false, "", ""},
      {"long length form for a short sequence",
       std::string("\x30\x81\x44", 3) + Integer(r32) + Integer(s32), false, "", ""},
      {"length past the end", Seq(Integer(r32) + Integer(s32)).substr(0, 60), false, "", ""},
      {"a set, not a sequence", DerElement(0x31, Integer(r32) + Integer(s32)), false, "", ""},
      {"octet strings, not numbers",
       Seq(DerElement(kDerOctetString, r32) + DerElement(kDerOctetString, s32)), false, "", ""},
      {"empty", "", false, "", ""},
      {"longer than any P-256 signature", std::string(81, '\x30'), false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::uint8_t, 64> raw;
    raw.fill(0x5a);
    ASSERT_EQ(DerSignatureToRaw(c.der, &raw), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(std::string(raw.begin(), raw.begin() + 32), c.r);
    EXPECT_EQ(std::string(raw.begin() + 32, raw.end()), c.s);
    // Strict DER has one form: writing the halves back gives the very bytes.
    EXPECT_EQ(RawSignatureToDer(raw), c.der);
  }
}

TEST(Signature, VerifiesWhatOpensslSigned) {
  const std::string key1 = Fixture("key1.pub.b64");
  const std::string key2 = Fixture("key2.pub.b64");
  const std::string data = Fixture("data.bin");
  const std::string shortR = Fixture("data.short-r.sig");
  const std::string shortS = Fixture("data.short-s.sig");
  // The fixtures are what they say: openssl wrote r (or s) with 31 bytes, so the padded half
  // starts with a zero.
  std::array<std::uint8_t, 64> raw{};
  ASSERT_TRUE(DerSignatureToRaw(shortR, &raw));
  ASSERT_TRUE(raw[0] == 0 && raw[32] != 0) << "r is not 31 bytes";
  ASSERT_TRUE(DerSignatureToRaw(shortS, &raw));
  ASSERT_TRUE(raw[0] != 0 && raw[32] == 0) << "s is not 31 bytes";
  std::string changed = data;
  changed[5] = static_cast<char>(changed[5] ^ 0x20);
  struct Case {
    const char* name;
    std::string keys;
    std::string data;
    std::string signature;
    bool ok;
    const char* why;
  };
  const Case cases[] = {
      {"by the one key", key1, data, Fixture("data.key1.sig"), true, ""},
      {"by the second of two keys", key1 + "," + key2, data, Fixture("data.key2.sig"), true, ""},
      {"by the first of two keys", key2 + "," + key1, data, Fixture("data.key1.sig"), true, ""},
      {"a 31-byte r", key1, data, shortR, true, ""},
      {"a 31-byte s", key1, data, shortS, true, ""},
      {"by another key", key1, data, Fixture("data.key2.sig"), false,
       "signature does not match the key"},
      {"over other bytes", key1 + "," + key2, changed, Fixture("data.key1.sig"), false,
       "signature does not match the key"},
      {"over nothing", key1, "", Fixture("data.key1.sig"), false,
       "signature does not match the key"},
      {"cut short", key1, data, Fixture("data.key1.sig").substr(0, 40), false,
       "Update.sha256.sig is no valid signature"},
      {"empty", key1, data, "", false, "Update.sha256.sig is no valid signature"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(VerifySignature(Keys(c.keys), c.data, c.signature, &why), c.ok) << why;
    if (!c.ok) {
      EXPECT_EQ(why, c.why);
    }
  }
}

TEST(Signature, ACrLfManifestVerifiesAndParsesFromTheSameBytes) {
  const std::string manifestBytes = Fixture("crlf.sha256");
  std::string why;
  ASSERT_TRUE(VerifySignature(Keys(Fixture("key1.pub.b64") + "," + Fixture("key2.pub.b64")),
                              manifestBytes, Fixture("crlf.sha256.sig"), &why))
      << why;
  Manifest manifest;
  ASSERT_TRUE(ParseManifest(manifestBytes, &manifest, &why)) << why;
  ASSERT_EQ(manifest.entries.size(), 2u);
  EXPECT_EQ(manifest.entries[0].name, "Update.ini");
  EXPECT_EQ(manifest.entries[1].name, "Data.bin");
  EXPECT_EQ(DigestHex(manifest.entries[1].digest), Fixture("data.sha256hex"));
}

TEST(Signature, AFailedPlatformCallRefuses) {
  constexpr NTSTATUS kFailure = static_cast<NTSTATUS>(0xC0000001u);
  const std::vector<PublicKey> keys = Keys(Fixture("key1.pub.b64"));
  const std::string data = Fixture("data.bin");
  const std::string signature = Fixture("data.key1.sig");
  struct Case {
    const char* name;
    void (*breakIt)(Win32Api&);
    const char* why;
  };
  const Case cases[] = {
      {"verification call fails",
       [](Win32Api& api) {
         api.BCryptVerifySignature = [](BCRYPT_KEY_HANDLE, void*, PUCHAR, ULONG, PUCHAR, ULONG,
                                        ULONG) { return kFailure; };
       },
       "the signature could not be checked (0xC0000001)"},
      {"key import fails",
       [](Win32Api& api) {
         api.BCryptImportKeyPair = [](BCRYPT_ALG_HANDLE, BCRYPT_KEY_HANDLE, LPCWSTR,
                                      BCRYPT_KEY_HANDLE*, PUCHAR, ULONG,
                                      ULONG) { return kFailure; };
       },
       "the signature could not be checked (0xC0000001)"},
      {"hash fails",
       [](Win32Api& api) {
         api.BCryptHashData = [](BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG) { return kFailure; };
       },
       "the signature could not be checked: the system's SHA-256 failed"},
      {"provider missing",
       [](Win32Api& api) {
         api.BCryptOpenAlgorithmProvider = [](BCRYPT_ALG_HANDLE* h, LPCWSTR id, LPCWSTR impl,
                                              ULONG flags) {
           if (std::u16string(reinterpret_cast<const char16_t*>(id)) == u"SHA256") {
             return PlatformApi().BCryptOpenAlgorithmProvider(h, id, impl, flags);
           }
           return kFailure;
         };
       },
       "the signature could not be checked: the system's ECDSA P-256 provider failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedApiOverride restore;
    c.breakIt(Api());
    std::string why;
    EXPECT_FALSE(VerifySignature(keys, data, signature, &why));
    EXPECT_EQ(why, c.why);
  }
}

}  // namespace
}  // namespace zarn

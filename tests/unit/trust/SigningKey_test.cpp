// The administrator's key: a pair made by the platform, written as PKCS#8 PEM and read back;
// keys written by openssl (PKCS#8 and the older EC form) read and sign; a signature made here
// verifies with the public half; a key file whose halves do not belong together signs nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrustFixtures.h"
#include "trust/base64.h"
#include "trust/signature.h"
#include "trust/signing_key.h"

namespace zarn {
namespace {

using test::Fixture;

TEST(SigningKey, AKeyMadeHereIsWrittenReadBackAndSigns) {
  SigningKey key;
  std::string why;
  ASSERT_TRUE(GenerateSigningKey(&key, &why)) << why;
  ASSERT_EQ(key.publicKey.point.size(), 64u);
  ASSERT_EQ(key.scalar.size(), 32u);
  const std::string pem = EncodePrivateKeyPem(key);
  EXPECT_EQ(pem.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);
  SigningKey read;
  ASSERT_TRUE(DecodePrivateKeyPem(pem, &read, &why)) << why;
  EXPECT_EQ(read.publicKey.point, key.publicKey.point);
  EXPECT_EQ(read.scalar, key.scalar);
  std::string signature;
  ASSERT_TRUE(SignData(read, "manifest bytes\n", &signature, &why)) << why;
  std::vector<PublicKey> keys;
  ASSERT_TRUE(DecodePublicKeys(EncodePublicKey(key.publicKey), &keys, &why)) << why;
  EXPECT_TRUE(VerifySignature(keys, "manifest bytes\n", signature, &why)) << why;
  EXPECT_FALSE(VerifySignature(keys, "manifest bytes!", signature, &why));
  // Two keys made one after the other differ.
  SigningKey second;
  ASSERT_TRUE(GenerateSigningKey(&second, &why)) << why;
  EXPECT_NE(second.scalar, key.scalar);
}

TEST(SigningKey, ReadsOpensslsKeysAndSignsForTheirPublicHalf) {
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {{"PKCS#8 of genpkey", "key1.pem"},
                        {"EC PRIVATE KEY of openssl ec", "key1.sec1.pem"}};
  std::vector<PublicKey> keys;
  std::string why;
  ASSERT_TRUE(DecodePublicKeys(Fixture("key1.pub.b64"), &keys, &why)) << why;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SigningKey key;
    ASSERT_TRUE(DecodePrivateKeyPem(Fixture(c.file), &key, &why)) << why;
    EXPECT_EQ(key.publicKey.point, keys[0].point);
    std::string signature;
    ASSERT_TRUE(SignData(key, Fixture("data.bin"), &signature, &why)) << why;
    EXPECT_TRUE(VerifySignature(keys, Fixture("data.bin"), signature, &why)) << why;
  }
  // openssl's PKCS#8 of a P-256 key is the very form written here.
  SigningKey key;
  ASSERT_TRUE(DecodePrivateKeyPem(Fixture("key1.pem"), &key, &why)) << why;
  EXPECT_EQ(EncodePrivateKeyPem(key), Fixture("key1.pem"));
}

TEST(SigningKey, RefusesKeysItCannotSignWith) {
  SigningKey key1;
  SigningKey key2;
  std::string why;
  ASSERT_TRUE(DecodePrivateKeyPem(Fixture("key1.pem"), &key1, &why)) << why;
  ASSERT_TRUE(DecodePrivateKeyPem(Fixture("key2.pem"), &key2, &why)) << why;
  struct Case {
    const char* name;
    std::string pem;
    const char* why;
  };
  const std::string pem1 = Fixture("key1.pem");
  const Case cases[] = {
      {"P-384", Fixture("p384.pem"), "not an unencrypted P-256 private key"},
      {"secp256k1", Fixture("k256.pem"), "not an unencrypted P-256 private key"},
      {"Ed25519", Fixture("ed25519.pem"), "not an unencrypted P-256 private key"},
      {"a public key",
       "-----BEGIN PUBLIC KEY-----\n" + Fixture("key1.pub.b64") + "\n-----END PUBLIC KEY-----\n",
       "not an unencrypted P-256 private key"},
      {"cut short", pem1.substr(0, pem1.size() - 40) + "\n-----END PRIVATE KEY-----\n",
       "not an unencrypted P-256 private key"},
      {"encrypted",
       "-----BEGIN ENCRYPTED PRIVATE KEY-----\nAAAA\n-----END ENCRYPTED PRIVATE KEY-----\n",
       "the private key is encrypted"},
      {"empty", "", "not an unencrypted P-256 private key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SigningKey key;
    EXPECT_FALSE(DecodePrivateKeyPem(c.pem, &key, &why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  // Halves of two keys: whether the import or the check after signing notices, nothing is signed.
  SigningKey mixed = key1;
  mixed.publicKey = key2.publicKey;
  std::string signature = "unchanged";
  EXPECT_FALSE(SignData(mixed, "data", &signature, &why));
  EXPECT_EQ(signature, "unchanged");
}

}  // namespace
}  // namespace zarn

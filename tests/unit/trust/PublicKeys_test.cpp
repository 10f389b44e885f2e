// The PublicKey value of a version file: the key openssl prints is read, several keys are all
// read, and anything that is not strictly base64 of a P-256 SubjectPublicKeyInfo refuses, in
// words that name the entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrustFixtures.h"
#include "trust/base64.h"
#include "platform/win32api.h"
#include "trust/public_keys.h"
#include "trust/signature.h"

namespace zarn {
namespace {

using test::Fixture;

TEST(PublicKeys, ReadsTheKeysOpensslPrints) {
  const std::string key1 = Fixture("key1.pub.b64");
  const std::string key2 = Fixture("key2.pub.b64");
  const std::string spki1 = Fixture("key1.spki.der");
  const std::string spki2 = Fixture("key2.spki.der");
  struct Case {
    const char* name;
    std::string value;
    std::vector<std::string> points;
  };
  const Case cases[] = {
      {"one key", key1, {spki1.substr(27)}},
      {"two keys", key1 + "," + key2, {spki1.substr(27), spki2.substr(27)}},
      {"blanks around the comma", key2 + " ,\t" + key1, {spki2.substr(27), spki1.substr(27)}},
      {"the same key twice", key1 + "," + key1, {spki1.substr(27), spki1.substr(27)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PublicKey> keys;
    std::string why;
    ASSERT_TRUE(DecodePublicKeys(c.value, &keys, &why)) << why;
    ASSERT_EQ(keys.size(), c.points.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i].point, c.points[i]);
      EXPECT_EQ(keys[i].point.size(), 64u);
    }
  }
  // The value the tool prints for a key is the one openssl prints.
  PublicKey key;
  ASSERT_TRUE(DecodeSpki(spki1, &key));
  EXPECT_EQ(EncodePublicKey(key), key1);
  EXPECT_EQ(EncodeSpki(key), spki1);
}

TEST(PublicKeys, RefusesAnythingButStrictP256Keys) {
  const std::string key1 = Fixture("key1.pub.b64");
  const std::string spki = Fixture("key1.spki.der");
  std::string zeroPoint = spki.substr(0, 27) + std::string(64, '\0');
  std::string otherOid = spki;
  otherOid[22] = 0x08;  // prime256v1's last arc changed: another named curve
  std::string blankInside = key1;
  blankInside[40] = ' ';
  std::string urlSafe = key1;
  urlSafe[8] = '_';
  struct Case {
    const char* name;
    std::string value;
    const char* why;  // a part of the reason
  };
  const Case cases[] = {
      {"empty", "", "entry 1 is empty"},
      {"only blanks", "  ", "entry 1 is empty"},
      {"trailing comma", key1 + ",", "entry 2 is empty"},
      {"empty entry between", key1 + ",," + key1, "entry 2 is empty"},
      {"not base64", "not a key!", "entry 1 is not base64"},
      {"second not base64", key1 + ",abc", "entry 2 is not base64"},
      {"padding missing", key1.substr(0, key1.size() - 2), "not base64"},
      {"line break inside", key1.substr(0, 40) + "\n" + key1.substr(40), "not base64"},
      {"a blank inside", blankInside, "not base64"},
      {"url-safe alphabet", urlSafe, "not base64"},
      {"a byte after the key", EncodeBase64(spki + '\0'), "not a P-256 public key"},
      {"a byte short", EncodeBase64(spki.substr(0, spki.size() - 1)), "not a P-256 public key"},
      {"the point alone", EncodeBase64(spki.substr(26)), "not a P-256 public key"},
      {"P-384", Fixture("p384.pub.b64"), "not a P-256 public key"},
      {"secp256k1", Fixture("k256.pub.b64"), "not a P-256 public key"},
      {"Ed25519", Fixture("ed25519.pub.b64"), "not a P-256 public key"},
      {"compressed point", Fixture("compressed.pub.b64"), "not a P-256 public key"},
      {"explicit curve parameters", Fixture("explicit.pub.b64"), "not a P-256 public key"},
      {"another curve's name", EncodeBase64(otherOid), "not a P-256 public key"},
      {"the second key garbage", key1 + "," + Fixture("p384.pub.b64"),
       "entry 2 is not a P-256 public key"},
      {"zero point", key1 + "," + EncodeBase64(zeroPoint),
       "entry 2 is not a point of the P-256 curve"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PublicKey> keys(1);
    std::string why;
    EXPECT_FALSE(DecodePublicKeys(c.value, &keys, &why));
    EXPECT_TRUE(keys.empty()) << "a refused value left keys";
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

// True under Wine, whose ntdll exports its version.
bool RunningUnderWine() {
  const HMODULE ntdll = Api().LoadLibraryA("ntdll.dll");
  return ntdll != nullptr && Api().GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(PublicKeys, APointOffTheCurveVerifiesNothing) {
  std::string offCurve = Fixture("key1.spki.der");
  offCurve.back() = static_cast<char>(offCurve.back() ^ 0x01);
  std::vector<PublicKey> keys;
  std::string why;
  const bool decoded = DecodePublicKeys(EncodeBase64(offCurve), &keys, &why);
  if (RunningUnderWine()) {
    // Wine 8.0's bcrypt imports an ECC point without the curve check that Windows makes on
    // import (unless BCRYPT_NO_KEY_VALIDATION is given), so under Wine the value decodes. The
    // update is refused all the same: nothing verifies with such a key.
    ASSERT_TRUE(decoded) << why;
    EXPECT_FALSE(VerifySignature(keys, Fixture("data.bin"), Fixture("data.key1.sig"), &why));
  } else {
    EXPECT_FALSE(decoded);
    EXPECT_NE(why.find("entry 1 is not a point of the P-256 curve"), std::string::npos) << why;
  }
}

TEST(Base64, DecodesOnlyTheCanonicalForm) {
  struct Case {
    const char* text;
    bool ok;
    std::string bytes;
  };
  const Case cases[] = {
      {"", true, ""},
      {"Zg==", true, "f"},
      {"Zm8=", true, "fo"},
      {"Zm9v", true, "foo"},
      {"+/+/", true, "\xfb\xff\xbf"},
      {"Zh==", false, ""},      // bits left over after the byte
      {"Zm9=", false, ""},      // bits left over after the two bytes
      {"Zg=", false, ""},       // not a whole group
      {"Zg", false, ""},        // padding left out
      {"Z===", false, ""},      // three padding characters
      {"Zg==Zg==", false, ""},  // padding inside
      {"Zm9v\n", false, ""},
      {"Zm-v", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string bytes = "unchanged";
    EXPECT_EQ(DecodeBase64(c.text, &bytes), c.ok);
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes);
      EXPECT_EQ(EncodeBase64(bytes), c.text);
    } else {
      EXPECT_EQ(bytes, "unchanged");
    }
  }
}

}  // namespace
}  // namespace zarn

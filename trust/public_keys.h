// The workstation's trust: the PublicKey value of a client's version file, base64 of the DER
// SubjectPublicKeyInfo of a P-256 key, several separated by commas (key rotation). Decoding is
// strict and the same on both builds: a value that does not decode whole refuses the update,
// it never counts as "no key".
#pragma once

#include <string>
#include <vector>

namespace zarn {

// One P-256 public key: the uncompressed point's X and Y, 32 bytes each (64 bytes).
struct PublicKey {
  std::string point;
};

// Decodes every key of a non-empty value. False, with the reason in words an admin can act on,
// when any part is not strict base64 of an SPKI of a P-256 key and nothing else.
// Blanks around a comma are allowed. Every point is also imported once with the platform's
// call, so a point off the curve refuses here, in the same words on both builds.
bool DecodePublicKeys(const std::string& value, std::vector<PublicKey>* keys, std::string* why);

// One key's DER SubjectPublicKeyInfo: exactly the 91 bytes of a named-curve P-256 key with an
// uncompressed point, and nothing else.
bool DecodeSpki(const std::string& der, PublicKey* key);
std::string EncodeSpki(const PublicKey& key);
// The PublicKey value of one key: base64 of its SubjectPublicKeyInfo, as
// "openssl pkey -pubout -outform DER | base64 -w0" prints it.
std::string EncodePublicKey(const PublicKey& key);

}  // namespace zarn

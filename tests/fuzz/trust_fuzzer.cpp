// Fuzz target of the trust files' readers: the manifest, the PublicKey value, the DER signature,
// base64 and the private key PEM, each given the whole input. What must hold: no read outside the
// bytes (the sanitizers watch); a manifest that parses has only plain, distinct file names, each
// entry written back as sha256sum prints it parses to the same entry, and Find gives each entry
// by its name; a signature that decodes is canonical DER (written back, the very bytes); base64
// that decodes is canonical (encoded back, the very text); keys that decode encode back to the
// base64 they came from; every refusal gives a reason and leaves nothing behind.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "trust/base64.h"
#include "trust/manifest.h"
#include "trust/public_keys.h"
#include "trust/signature.h"
#include "trust/signing_key.h"

using zarn::fuzz::Fail;

namespace {

void CheckManifest(const std::string& input) {
  zarn::Manifest manifest;
  std::string why;
  if (!zarn::ParseManifest(input, &manifest, &why)) {
    if (why.empty()) Fail("a refused manifest without a reason", "");
    if (!manifest.entries.empty()) Fail("a refused manifest left entries", why);
    return;
  }
  std::string rewritten;
  for (const zarn::ManifestEntry& entry : manifest.entries) {
    const std::string& name = entry.name;
    if (name.empty() || name.find_first_of("\\/:") != std::string::npos) {
      Fail("a path in an accepted manifest", name);
    }
    for (unsigned char c : name) {
      if (c < 0x20 || c == 0x7f) Fail("a control character in an accepted name", name);
    }
    if (name.back() == '.' || name.back() == ' ') Fail("a trailing dot or blank", name);
    if (manifest.Find(name) != &entry) Fail("Find does not give the entry of its own name", name);
    rewritten += zarn::ManifestLine(name, entry.digest);
  }
  zarn::Manifest again;
  if (!zarn::ParseManifest(rewritten, &again, &why)) Fail("the rewritten manifest refuses", why);
  if (again.entries.size() != manifest.entries.size()) Fail("the rewritten manifest differs", "");
  for (std::size_t i = 0; i < again.entries.size(); ++i) {
    if (again.entries[i].name != manifest.entries[i].name ||
        again.entries[i].digest != manifest.entries[i].digest) {
      Fail("an entry written back reads otherwise", manifest.entries[i].name);
    }
  }
}

void CheckSignature(const std::string& input) {
  std::array<std::uint8_t, 64> raw{};
  if (zarn::DerSignatureToRaw(input, &raw) && zarn::RawSignatureToDer(raw) != input) {
    Fail("an accepted signature is not canonical DER", "");
  }
}

void CheckBase64(const std::string& input) {
  std::string bytes;
  if (zarn::DecodeBase64(input, &bytes) && zarn::EncodeBase64(bytes) != input) {
    Fail("accepted base64 is not canonical", input);
  }
}

void CheckKeys(const std::string& input) {
  std::vector<zarn::PublicKey> keys;
  std::string why;
  if (!zarn::DecodePublicKeys(input, &keys, &why)) {
    if (why.empty()) Fail("refused keys without a reason", "");
    if (!keys.empty()) Fail("refused keys left keys", why);
    return;
  }
  std::string joined;
  for (const zarn::PublicKey& key : keys) {
    if (key.point.size() != 64) Fail("a key that is not one P-256 point", "");
    if (!joined.empty()) joined += ',';
    joined += zarn::EncodePublicKey(key);
  }
  std::string stripped;
  for (char c : input) {
    if (c != ' ' && c != '\t') stripped += c;
  }
  if (joined != stripped) Fail("keys encode back to another value", input);
}

void CheckPrivateKey(const std::string& input) {
  zarn::SigningKey key;
  std::string why;
  if (zarn::DecodePrivateKeyPem(input, &key, &why)) {
    if (key.publicKey.point.size() != 64 || key.scalar.size() != 32) {
      Fail("a private key of the wrong size", "");
    }
  } else if (why.empty()) {
    Fail("a refused private key without a reason", "");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckManifest(input);
  CheckSignature(input);
  CheckBase64(input);
  CheckKeys(input);
  CheckPrivateKey(input);
  return 0;
}

#include "trust/public_keys.h"

#include "trust/base64.h"
#include "trust/cng_handles.h"

namespace zarn {
namespace {

// The one SubjectPublicKeyInfo accepted: id-ecPublicKey with the named curve prime256v1 and an
// uncompressed point. Everything before the point is fixed, so the check is one comparison and
// the same on both builds; a compressed point, another curve or explicit parameters are refused.
constexpr unsigned char kSpkiPrefix[] = {
    0x30, 0x59,                                                  // SEQUENCE, 89 bytes
    0x30, 0x13,                                                  //   SEQUENCE (algorithm), 19 bytes
    0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01,        //     id-ecPublicKey
    0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07,  // prime256v1
    0x03, 0x42, 0x00,  //   BIT STRING, 66 bytes, no unused bits
    0x04};             //     uncompressed point
constexpr std::size_t kPointSize = 64;

std::string Prefix() {
  return std::string(reinterpret_cast<const char*>(kSpkiPrefix), sizeof kSpkiPrefix);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string TrimBlanks(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

bool DecodeSpki(const std::string& der, PublicKey* key) {
  const std::string prefix = Prefix();
  if (der.size() != prefix.size() + kPointSize || der.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  key->point = der.substr(prefix.size());
  return true;
}

std::string EncodeSpki(const PublicKey& key) { return Prefix() + key.point; }

std::string EncodePublicKey(const PublicKey& key) { return EncodeBase64(EncodeSpki(key)); }

bool DecodePublicKeys(const std::string& value, std::vector<PublicKey>* keys, std::string* why) {
  keys->clear();
  std::vector<PublicKey> decoded;
  std::size_t start = 0;
  int number = 0;
  while (true) {
    const std::size_t comma = value.find(',', start);
    const std::string part = TrimBlanks(
        value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    ++number;
    const std::string which = "PublicKey entry " + std::to_string(number);
    // Blanks around a comma are allowed; an empty entry (",," or a comma at an end) is not, so
    // that a key lost in editing is noticed rather than quietly skipped.
    if (part.empty()) {
      *why = which + " is empty";
      return false;
    }
    std::string der;
    if (!DecodeBase64(part, &der)) {
      *why = which + " is not base64";
      return false;
    }
    PublicKey key;
    if (!DecodeSpki(der, &key)) {
      *why = which + " is not a P-256 public key (base64 of its DER SubjectPublicKeyInfo)";
      return false;
    }
    decoded.push_back(key);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The point must lie on the curve: the platform's import decides, the same call that verifies.
  CngAlgorithm algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  if (algorithm.get() == nullptr) {
    *why = "the system's ECDSA P-256 provider is not available";
    return false;
  }
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    CngKey handle;
    const NTSTATUS status = ImportP256Key(algorithm.get(), decoded[i].point, nullptr, &handle);
    if (!BCRYPT_SUCCESS(status)) {
      *why = "PublicKey entry " + std::to_string(i + 1) + " is not a point of the P-256 curve (" +
             StatusText(status) + ")";
      return false;
    }
  }
  *keys = std::move(decoded);
  return true;
}

}  // namespace zarn

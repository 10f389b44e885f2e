#include "trust/signature.h"

#include <cstring>

#include "trust/cng_handles.h"
#include "trust/der.h"
#include "trust/manifest.h"
#include "trust/sha256.h"

namespace zarn {
namespace {

// What CNG answers for a signature that does not verify, as against a call that failed.
constexpr NTSTATUS kInvalidSignature = static_cast<NTSTATUS>(0xC000A000u);

}  // namespace

bool DerSignatureToRaw(const std::string& der, std::array<std::uint8_t, 64>* raw) {
  if (der.size() > kMaxSignatureBytes) return false;
  DerReader outer(der);
  std::string body;
  if (!outer.Read(kDerSequence, &body) || !outer.AtEnd()) return false;
  DerReader inner(body);
  std::string r;
  std::string s;
  std::string paddedR;
  std::string paddedS;
  if (!inner.Read(kDerInteger, &r) || !inner.Read(kDerInteger, &s) || !inner.AtEnd()) return false;
  if (!DerPositiveInteger(r, 32, &paddedR) || !DerPositiveInteger(s, 32, &paddedS)) return false;
  std::memcpy(raw->data(), paddedR.data(), 32);
  std::memcpy(raw->data() + 32, paddedS.data(), 32);
  return true;
}

std::string RawSignatureToDer(const std::array<std::uint8_t, 64>& raw) {
  const std::string r(reinterpret_cast<const char*>(raw.data()), 32);
  const std::string s(reinterpret_cast<const char*>(raw.data()) + 32, 32);
  return DerElement(kDerSequence, DerElement(kDerInteger, DerIntegerContent(r)) +
                                      DerElement(kDerInteger, DerIntegerContent(s)));
}

bool VerifySignature(const std::vector<PublicKey>& keys, const std::string& data,
                     const std::string& derSignature, std::string* why) {
  std::array<std::uint8_t, 64> raw{};
  if (!DerSignatureToRaw(derSignature, &raw)) {
    *why = std::string(kSignatureName) + " is no valid signature";
    return false;
  }
  if (keys.empty()) {
    *why = "no PublicKey to check the signature with";
    return false;
  }
  Sha256Digest digest{};
  if (!Sha256Of(data, &digest)) {
    *why = "the signature could not be checked: the system's SHA-256 failed";
    return false;
  }
  CngAlgorithm algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  if (algorithm.get() == nullptr) {
    *why = "the signature could not be checked: the system's ECDSA P-256 provider failed";
    return false;
  }
  std::string failure;
  for (const PublicKey& key : keys) {
    CngKey handle;
    NTSTATUS status = ImportP256Key(algorithm.get(), key.point, nullptr, &handle);
    if (BCRYPT_SUCCESS(status)) {
      status = Api().BCryptVerifySignature(handle.get(), nullptr, digest.data(),
                                           static_cast<ULONG>(digest.size()), raw.data(),
                                           static_cast<ULONG>(raw.size()), 0);
      if (BCRYPT_SUCCESS(status)) return true;
    }
    // Another key may still verify; a failed call is remembered over a plain mismatch.
    if (status != kInvalidSignature && failure.empty()) failure = StatusText(status);
  }
  *why = failure.empty() ? "signature does not match the key"
                         : "the signature could not be checked (" + failure + ")";
  return false;
}

}  // namespace zarn

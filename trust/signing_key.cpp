#include "trust/signing_key.h"

#include <array>
#include <cstring>

#include "trust/base64.h"
#include "trust/cng_handles.h"
#include "trust/der.h"
#include "trust/sha256.h"
#include "trust/signature.h"

namespace zarn {
namespace {

const std::string kEcPublicKeyOid("\x2a\x86\x48\xce\x3d\x02\x01", 7);
const std::string kP256Oid("\x2a\x86\x48\xce\x3d\x03\x01\x07", 8);
constexpr char kPkcs8Label[] = "PRIVATE KEY";
constexpr char kSec1Label[] = "EC PRIVATE KEY";

// RFC 5915's ECPrivateKey: version 1, d, the curve (optional, must be P-256), the public point
// (required here: CNG takes X, Y and d together and derives nothing).
bool DecodeEcPrivateKey(const std::string& der, SigningKey* key) {
  DerReader outer(der);
  std::string body;
  if (!outer.Read(kDerSequence, &body) || !outer.AtEnd()) return false;
  DerReader inner(body);
  std::string version;
  std::string scalar;
  if (!inner.Read(kDerInteger, &version) || version != std::string(1, '\x01')) return false;
  if (!inner.Read(kDerOctetString, &scalar) || scalar.size() != 32) return false;
  std::string parameters;
  if (inner.Read(0xa0, &parameters)) {
    DerReader curve(parameters);
    std::string oid;
    if (!curve.Read(kDerOid, &oid) || oid != kP256Oid || !curve.AtEnd()) return false;
  }
  std::string wrapped;
  std::string bits;
  if (!inner.Read(0xa1, &wrapped) || !inner.AtEnd()) return false;
  DerReader point(wrapped);
  if (!point.Read(kDerBitString, &bits) || !point.AtEnd()) return false;
  if (bits.size() != 66 || bits[0] != '\0' || bits[1] != '\x04') return false;
  key->publicKey.point = bits.substr(2);
  key->scalar = scalar;
  return true;
}

bool DecodePkcs8(const std::string& der, SigningKey* key) {
  DerReader outer(der);
  std::string body;
  if (!outer.Read(kDerSequence, &body) || !outer.AtEnd()) return false;
  DerReader inner(body);
  std::string version;
  std::string algorithm;
  std::string privateKey;
  if (!inner.Read(kDerInteger, &version) || version != std::string(1, '\0')) return false;
  if (!inner.Read(kDerSequence, &algorithm)) return false;
  if (!inner.Read(kDerOctetString, &privateKey) || !inner.AtEnd()) return false;
  DerReader ids(algorithm);
  std::string type;
  std::string curve;
  if (!ids.Read(kDerOid, &type) || type != kEcPublicKeyOid) return false;
  if (!ids.Read(kDerOid, &curve) || curve != kP256Oid || !ids.AtEnd()) return false;
  return DecodeEcPrivateKey(privateKey, key);
}

// The base64 between "-----BEGIN <label>-----" and "-----END <label>-----", lines joined.
bool PemBody(const std::string& pem, const std::string& label, std::string* der) {
  const std::string begin = "-----BEGIN " + label + "-----";
  const std::string end = "-----END " + label + "-----";
  const std::size_t first = pem.find(begin);
  if (first == std::string::npos) return false;
  const std::size_t last = pem.find(end, first + begin.size());
  if (last == std::string::npos) return false;
  std::string text;
  for (std::size_t i = first + begin.size(); i < last; ++i) {
    const char c = pem[i];
    if (c != '\r' && c != '\n') text += c;
  }
  return DecodeBase64(text, der);
}

}  // namespace

bool GenerateSigningKey(SigningKey* key, std::string* why) {
  CngAlgorithm algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  if (algorithm.get() == nullptr) {
    *why = "the system's ECDSA P-256 provider is not available";
    return false;
  }
  CngKey pair;
  NTSTATUS status = Api().BCryptGenerateKeyPair(algorithm.get(), pair.out(), 256, 0);
  if (BCRYPT_SUCCESS(status)) status = Api().BCryptFinalizeKeyPair(pair.get(), 0);
  std::array<UCHAR, sizeof(BCRYPT_ECCKEY_BLOB) + 96> blob{};
  ULONG size = 0;
  if (BCRYPT_SUCCESS(status)) {
    status = Api().BCryptExportKey(pair.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, blob.data(),
                                   static_cast<ULONG>(blob.size()), &size, 0);
  }
  if (!BCRYPT_SUCCESS(status)) {
    *why = "the key pair could not be made (" + StatusText(status) + ")";
    return false;
  }
  BCRYPT_ECCKEY_BLOB header;
  std::memcpy(&header, blob.data(), sizeof header);
  if (size != blob.size() || header.dwMagic != BCRYPT_ECDSA_PRIVATE_P256_MAGIC ||
      header.cbKey != 32) {
    *why = "the system made a key of another form";
    return false;
  }
  const char* body = reinterpret_cast<const char*>(blob.data()) + sizeof header;
  key->publicKey.point.assign(body, 64);
  key->scalar.assign(body + 64, 32);
  return true;
}

std::string EncodePrivateKeyPem(const SigningKey& key) {
  const std::string point =
      DerElement(kDerBitString, std::string("\0\x04", 2) + key.publicKey.point);
  const std::string ecPrivateKey = DerElement(
      kDerSequence, DerElement(kDerInteger, std::string(1, '\x01')) +
                        DerElement(kDerOctetString, key.scalar) + DerElement(0xa1, point));
  const std::string pkcs8 =
      DerElement(kDerSequence, DerElement(kDerInteger, std::string(1, '\0')) +
                                   DerElement(kDerSequence, DerElement(kDerOid, kEcPublicKeyOid) +
                                                                DerElement(kDerOid, kP256Oid)) +
                                   DerElement(kDerOctetString, ecPrivateKey));
  const std::string text = EncodeBase64(pkcs8);
  std::string pem = std::string("-----BEGIN ") + kPkcs8Label + "-----\n";
  for (std::size_t i = 0; i < text.size(); i += 64) pem += text.substr(i, 64) + "\n";
  pem += std::string("-----END ") + kPkcs8Label + "-----\n";
  return pem;
}

bool DecodePrivateKeyPem(const std::string& pem, SigningKey* key, std::string* why) {
  std::string der;
  if (PemBody(pem, kPkcs8Label, &der)) {
    if (DecodePkcs8(der, key)) return true;
  } else if (PemBody(pem, kSec1Label, &der)) {
    if (DecodeEcPrivateKey(der, key)) return true;
  } else if (pem.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string::npos) {
    *why = "the private key is encrypted; give an unencrypted PKCS#8 PEM file";
    return false;
  }
  *why = "not an unencrypted P-256 private key in PEM form (with its public point)";
  return false;
}

bool SignData(const SigningKey& key, const std::string& data, std::string* derSignature,
              std::string* why) {
  Sha256Digest digest{};
  if (!Sha256Of(data, &digest)) {
    *why = "the system's SHA-256 failed";
    return false;
  }
  CngAlgorithm algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  if (algorithm.get() == nullptr) {
    *why = "the system's ECDSA P-256 provider is not available";
    return false;
  }
  CngKey pair;
  NTSTATUS status = ImportP256Key(algorithm.get(), key.publicKey.point, &key.scalar, &pair);
  std::array<std::uint8_t, 64> raw{};
  ULONG size = 0;
  if (BCRYPT_SUCCESS(status)) {
    status =
        Api().BCryptSignHash(pair.get(), nullptr, digest.data(), static_cast<ULONG>(digest.size()),
                             raw.data(), static_cast<ULONG>(raw.size()), &size, 0);
  }
  if (!BCRYPT_SUCCESS(status) || size != raw.size()) {
    *why = "the signature could not be made (" + StatusText(status) + ")";
    return false;
  }
  const std::string der = RawSignatureToDer(raw);
  // A key file whose halves do not belong together would sign what no workstation accepts.
  std::string verifyWhy;
  if (!VerifySignature({key.publicKey}, data, der, &verifyWhy)) {
    *why = "the new signature does not verify with the key's public half: " + verifyWhy;
    return false;
  }
  *derSignature = der;
  return true;
}

}  // namespace zarn

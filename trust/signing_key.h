// The administrator's side of the signature: a P-256 key pair made with the platform's calls,
// kept as an unencrypted PKCS#8 PEM file that openssl reads ("-----BEGIN PRIVATE KEY-----"),
// and the signature of a manifest with it. Only the signing tool uses this; the run only verifies.
#pragma once

#include <string>

#include "trust/public_keys.h"

namespace zarn {

struct SigningKey {
  PublicKey publicKey;  // X and Y, 64 bytes
  std::string scalar;   // the private part d, 32 bytes
};

bool GenerateSigningKey(SigningKey* key, std::string* why);

std::string EncodePrivateKeyPem(const SigningKey& key);

// Reads a PKCS#8 PEM as openssl writes it (and the older "EC PRIVATE KEY" form of
// "openssl ecparam -genkey"). Only P-256 keys that carry their public point are taken.
bool DecodePrivateKeyPem(const std::string& pem, SigningKey* key, std::string* why);

// The DER signature over data (ECDSA P-256 with SHA-256), as "openssl dgst -sha256 -sign" writes
// it. The signature is verified with the public key before it is handed out.
bool SignData(const SigningKey& key, const std::string& data, std::string* derSignature,
              std::string* why);

}  // namespace zarn

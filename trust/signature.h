// The signature over Update.sha256: ECDSA P-256 with SHA-256, DER-encoded as openssl writes it,
// checked with the platform's calls (CNG's BCRYPT_ECDSA_P256_ALGORITHM on Windows, libcrypto on
// the host). Any failure of a platform call is a refusal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "trust/public_keys.h"

namespace zarn {

// A DER signature (SEQUENCE of two INTEGERs, nothing after) as CNG takes it: r and s, each
// left-padded to 32 bytes. False for anything that is not strict DER of two such numbers.
bool DerSignatureToRaw(const std::string& der, std::array<std::uint8_t, 64>* raw);

// The DER form of r and s (each 32 bytes, leading zeros dropped), as openssl writes it.
std::string RawSignatureToDer(const std::array<std::uint8_t, 64>& raw);

// True when the signature over data verifies with one of the keys; otherwise false and the
// reason ("signature does not match the key", "Update.sha256.sig is no valid signature", ...).
bool VerifySignature(const std::vector<PublicKey>& keys, const std::string& data,
                     const std::string& derSignature, std::string* why);

}  // namespace zarn

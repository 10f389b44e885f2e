// SHA-256 over the platform's hash calls (CNG on Windows, the host's stand-ins over libcrypto):
// no hash code of our own. A failed call of the platform makes the whole hash fail, and a caller
// treats a failed hash as a mismatch, never as a match.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zarn {

using Sha256Digest = std::array<std::uint8_t, 32>;

// One hash, fed in pieces as the bytes pass (a copy hashes what it copies).
class Sha256Hasher {
 public:
  Sha256Hasher();
  ~Sha256Hasher();
  Sha256Hasher(const Sha256Hasher&) = delete;
  Sha256Hasher& operator=(const Sha256Hasher&) = delete;

  // False once any call failed; Finish then fails too.
  bool Add(const void* data, std::size_t size);
  bool Finish(Sha256Digest* digest);

 private:
  struct State;
  State* state_;
};

// The hash of bytes in memory.
bool Sha256Of(const std::string& bytes, Sha256Digest* digest);

// 64 lower-case hex digits.
std::string DigestHex(const Sha256Digest& digest);

}  // namespace zarn

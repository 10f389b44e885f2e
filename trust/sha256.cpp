#include "trust/sha256.h"

#include <algorithm>

#include "platform/win32api.h"

namespace zarn {

struct Sha256Hasher::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = false;
  bool finished = false;
};

Sha256Hasher::Sha256Hasher() : state_(new State) {
  // No object buffer: CNG keeps the hash state itself (every Windows since 7 allows that).
  state_->ok = BCRYPT_SUCCESS(Api().BCryptOpenAlgorithmProvider(
                   &state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
               BCRYPT_SUCCESS(Api().BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0,
                                                     nullptr, 0, 0));
}

Sha256Hasher::~Sha256Hasher() {
  if (state_->hash != nullptr) Api().BCryptDestroyHash(state_->hash);
  if (state_->algorithm != nullptr) Api().BCryptCloseAlgorithmProvider(state_->algorithm, 0);
  delete state_;
}

bool Sha256Hasher::Add(const void* data, std::size_t size) {
  if (!state_->ok || state_->finished) return state_->ok = false;
  // The call takes a 32-bit count: larger pieces go in slices.
  constexpr std::size_t kSlice = std::size_t{1} << 30;
  auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
  while (size > 0) {
    const std::size_t piece = std::min(size, kSlice);
    if (!BCRYPT_SUCCESS(Api().BCryptHashData(state_->hash, bytes, static_cast<ULONG>(piece), 0))) {
      return state_->ok = false;
    }
    bytes += piece;
    size -= piece;
  }
  return true;
}

bool Sha256Hasher::Finish(Sha256Digest* digest) {
  if (!state_->ok || state_->finished || digest == nullptr) return state_->ok = false;
  state_->finished = true;
  Sha256Digest out{};
  if (!BCRYPT_SUCCESS(
          Api().BCryptFinishHash(state_->hash, out.data(), static_cast<ULONG>(out.size()), 0))) {
    return state_->ok = false;
  }
  *digest = out;
  return true;
}

bool Sha256Of(const std::string& bytes, Sha256Digest* digest) {
  Sha256Hasher hasher;
  return hasher.Add(bytes.data(), bytes.size()) && hasher.Finish(digest);
}

std::string DigestHex(const Sha256Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0f];
  }
  return text;
}

}  // namespace zarn

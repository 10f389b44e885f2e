// Owners of the CNG handles the trust units open through the seam, so that no early return
// leaks a provider or a key, and the import of a P-256 key from its parts.
#pragma once

#include <string>

#include "platform/win32api.h"

namespace zarn {

class CngAlgorithm {
 public:
  explicit CngAlgorithm(LPCWSTR id) {
    if (!BCRYPT_SUCCESS(Api().BCryptOpenAlgorithmProvider(&handle_, id, nullptr, 0))) {
      handle_ = nullptr;
    }
  }
  ~CngAlgorithm() {
    if (handle_ != nullptr) Api().BCryptCloseAlgorithmProvider(handle_, 0);
  }
  CngAlgorithm(const CngAlgorithm&) = delete;
  CngAlgorithm& operator=(const CngAlgorithm&) = delete;
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

class CngKey {
 public:
  CngKey() = default;
  ~CngKey() { reset(); }
  CngKey(const CngKey&) = delete;
  CngKey& operator=(const CngKey&) = delete;
  BCRYPT_KEY_HANDLE get() const { return handle_; }
  BCRYPT_KEY_HANDLE* out() {
    reset();
    return &handle_;
  }
  void reset() {
    if (handle_ != nullptr) Api().BCryptDestroyKey(handle_);
    handle_ = nullptr;
  }

 private:
  BCRYPT_KEY_HANDLE handle_ = nullptr;
};

// Imports a P-256 key: point (X and Y, 64 bytes), and for a key pair the private scalar
// (32 bytes). The call's status, so a caller can tell why.
NTSTATUS ImportP256Key(BCRYPT_ALG_HANDLE algorithm, const std::string& point,
                       const std::string* scalar, CngKey* key);

// The status text of a failed call, for the log line ("0xC000000D").
std::string StatusText(NTSTATUS status);

}  // namespace zarn

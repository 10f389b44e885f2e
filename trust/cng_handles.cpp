#include "trust/cng_handles.h"

#include <cstdio>
#include <cstring>

namespace zarn {

NTSTATUS ImportP256Key(BCRYPT_ALG_HANDLE algorithm, const std::string& point,
                       const std::string* scalar, CngKey* key) {
  BCRYPT_ECCKEY_BLOB header;
  header.dwMagic =
      scalar != nullptr ? BCRYPT_ECDSA_PRIVATE_P256_MAGIC : BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
  header.cbKey = 32;
  std::string blob(reinterpret_cast<const char*>(&header), sizeof header);
  blob += point;
  if (scalar != nullptr) blob += *scalar;
  BCRYPT_KEY_HANDLE handle = nullptr;
  const NTSTATUS status = Api().BCryptImportKeyPair(
      algorithm, nullptr, scalar != nullptr ? BCRYPT_ECCPRIVATE_BLOB : BCRYPT_ECCPUBLIC_BLOB,
      &handle, reinterpret_cast<PUCHAR>(&blob[0]), static_cast<ULONG>(blob.size()), 0);
  // A failed call leaves no key to destroy, whatever it wrote into the handle.
  if (BCRYPT_SUCCESS(status)) *key->out() = handle;
  return status;
}

std::string StatusText(NTSTATUS status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
  return text;
}

}  // namespace zarn

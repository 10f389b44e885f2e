// The host's CNG calls over libcrypto, built as a module of its own (zarncrypto.so beside the
// program) that the stand-ins in ../crypto.cpp load on first use. Each export does what the
// Windows call does with its handles, blobs, sizes and status codes, for the two algorithms the
// program asks for: SHA256 and ECDSA_P256. Hashing, signing and verifying are libcrypto's.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "wintypes.h"

#define ZARN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr NTSTATUS kSuccess = 0;
constexpr NTSTATUS kInvalidHandle = static_cast<NTSTATUS>(0xC0000008u);
constexpr NTSTATUS kInvalidParameter = static_cast<NTSTATUS>(0xC000000Du);
constexpr NTSTATUS kNoMemory = static_cast<NTSTATUS>(0xC0000017u);
constexpr NTSTATUS kBufferTooSmall = static_cast<NTSTATUS>(0xC0000023u);
constexpr NTSTATUS kNotSupported = static_cast<NTSTATUS>(0xC00000BBu);
constexpr NTSTATUS kInternalError = static_cast<NTSTATUS>(0xC00000E5u);
constexpr NTSTATUS kNotFound = static_cast<NTSTATUS>(0xC0000225u);
constexpr NTSTATUS kInvalidSignature = static_cast<NTSTATUS>(0xC000A000u);

constexpr ULONG kCoordinate = 32;  // bytes of an X, Y or private scalar of P-256
constexpr char kCurve[] = "prime256v1";

enum class Kind : std::uint32_t { kAlgorithm = 0x5a41, kHash = 0x5a48, kKey = 0x5a4b };
enum class Algorithm { kSha256, kEcdsaP256 };

// Every handle starts with its kind, so a handle of the wrong kind is refused, as CNG refuses it.
struct Object {
  explicit Object(Kind k) : kind(k) {}
  Kind kind;
};

struct AlgorithmObject : Object {
  explicit AlgorithmObject(Algorithm a) : Object(Kind::kAlgorithm), algorithm(a) {}
  Algorithm algorithm;
};

struct HashObject : Object {
  HashObject() : Object(Kind::kHash) {}
  ~HashObject() { EVP_MD_CTX_free(context); }
  EVP_MD_CTX* context = nullptr;
  bool finished = false;  // a hash without the reusable flag takes nothing after its end
};

struct KeyObject : Object {
  KeyObject() : Object(Kind::kKey) {}
  ~KeyObject() { EVP_PKEY_free(key); }
  EVP_PKEY* key = nullptr;
  bool hasPrivate = false;
  bool finalized = false;  // a generated pair is usable only after BCryptFinalizeKeyPair
};

template <typename T>
T* As(void* handle, Kind kind) {
  auto* object = static_cast<Object*>(handle);
  if (object == nullptr || object->kind != kind) return nullptr;
  return static_cast<T*>(object);
}

std::u16string_view View(LPCWSTR text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

struct PkeyContextFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, PkeyContextFree>;
struct BignumFree {
  void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bignum = std::unique_ptr<BIGNUM, BignumFree>;
struct SigFree {
  void operator()(ECDSA_SIG* s) const { ECDSA_SIG_free(s); }
};
using Sig = std::unique_ptr<ECDSA_SIG, SigFree>;
struct BuildFree {
  void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
};
struct ParamsFree {
  void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};

// A P-256 key from the uncompressed point and, for a pair, the private scalar. libcrypto refuses
// a point off the curve; a pair whose halves do not belong together is refused too.
EVP_PKEY* KeyFromParts(const unsigned char* point, const unsigned char* scalar) {
  std::unique_ptr<OSSL_PARAM_BLD, BuildFree> build(OSSL_PARAM_BLD_new());
  if (!build) return nullptr;
  unsigned char encoded[1 + 2 * kCoordinate];
  encoded[0] = 0x04;
  std::memcpy(encoded + 1, point, 2 * kCoordinate);
  Bignum priv;
  if (OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, kCurve, 0) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, encoded,
                                       sizeof encoded) != 1) {
    return nullptr;
  }
  if (scalar != nullptr) {
    priv.reset(BN_bin2bn(scalar, kCoordinate, nullptr));
    if (!priv || OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv.get()) != 1) {
      return nullptr;
    }
  }
  std::unique_ptr<OSSL_PARAM, ParamsFree> params(OSSL_PARAM_BLD_to_param(build.get()));
  PkeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1) return nullptr;
  EVP_PKEY* key = nullptr;
  const int selection = scalar != nullptr ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY;
  if (EVP_PKEY_fromdata(context.get(), &key, selection, params.get()) != 1) return nullptr;
  if (scalar != nullptr) {
    PkeyContext check(EVP_PKEY_CTX_new(key, nullptr));
    if (!check || EVP_PKEY_pairwise_check(check.get()) != 1) {
      EVP_PKEY_free(key);
      return nullptr;
    }
  }
  return key;
}

}  // namespace

ZARN_EXPORT NTSTATUS ZarnCrypto_BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* algorithm,
                                                            LPCWSTR id, LPCWSTR implementation,
                                                            ULONG flags) {
  if (algorithm == nullptr || id == nullptr) return kInvalidParameter;
  *algorithm = nullptr;
  if (flags != 0) return kInvalidParameter;
  if (implementation != nullptr && View(implementation) != u"Microsoft Primitive Provider") {
    return kNotFound;
  }
  Algorithm which;
  if (View(id) == View(BCRYPT_SHA256_ALGORITHM)) {
    which = Algorithm::kSha256;
  } else if (View(id) == View(BCRYPT_ECDSA_P256_ALGORITHM)) {
    which = Algorithm::kEcdsaP256;
  } else {
    return kNotFound;
  }
  auto* object = new (std::nothrow) AlgorithmObject(which);
  if (object == nullptr) return kNoMemory;
  *algorithm = object;
  return kSuccess;
}

ZARN_EXPORT NTSTATUS ZarnCrypto_BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm,
                                                             ULONG flags) {
  auto* object = As<AlgorithmObject>(algorithm, Kind::kAlgorithm);
  if (object == nullptr) return kInvalidHandle;
  if (flags != 0) return kInvalidParameter;
  delete object;
  return kSuccess;
}

// The caller's object buffer is not needed: libcrypto keeps the state, as CNG does when the
// buffer is left out.
ZARN_EXPORT NTSTATUS ZarnCrypto_BCryptCreateHash(BCRYPT_ALG_HANDLE algorithm,
                                                 BCRYPT_HASH_HANDLE* hash, PUCHAR, ULONG,
                                                 PUCHAR secret, ULONG secretSize, ULONG flags) {
  auto* provider = As<AlgorithmObject>(algorithm, Kind::kAlgorithm);
  if (provider == nullptr) return kInvalidHandle;
  if (hash == nullptr) return kInvalidParameter;
  *hash = nullptr;
  if (provider->algorithm != Algorithm::kSha256) return kNotSupported;
  if (secret != nullptr || secretSize != 0 || flags != 0) return kNotSupported;  // no HMAC here
  std::unique_ptr<HashObject> object(new (std::nothrow) HashObject());
  if (!object) return kNoMemory;
  object->context = EVP_MD_CTX_new();
  if (object->context == nullptr ||
      EVP_DigestInit_ex(object->context, EVP_sha256(), nullptr) != 1) {
    return kInternalError;
  }
  *hash = object.release();
  return kSuccess;
}

ZARN_EXPORT NTSTATUS ZarnCrypto_BCryptHashData(BCRYPT_HASH_HANDLE hash, PUCHAR input, ULONG size,
                                               ULONG flags) {
  auto* object = As<HashObject>(hash, Kind::kHash);
  if (object == nullptr || object->finished) return kInvalidHandle;
  if (flags != 0 || (input == nullptr && size != 0)) return kInvalidParameter;
  if (size != 0 && EVP_DigestUpdate(object->context, input, size) != 1) return kInternalError;
  return kSuccess;
}

ZARN_EXPORT NTSTATUS ZarnCrypto_BCryptFinishHash(BCRYPT_HASH_HANDLE hash, PUCHAR output, ULONG size,
                                                 ULONG flags) {
  auto* object = As<HashObject>(hash, Kind::kHash);
  if (object == nullptr || object->finished) return kInvalidHandle;
  // CNG wants the exact length of the algorithm's digest.
  if (output == nullptr || size != 32 || flags != 0) return kInvalidParameter;
  unsigned int written = 0;
  object->finished = true;
  if (EVP_DigestFinal_ex(object->context, output, &written) != 1 || written != 32) {
    return kInternalError;
  }
  return kSuccess;
}

ZARN_EXPORT NTSTATUS ZarnCrypto_BCryptDestroyHash(BCRYPT_HASH_HANDLE hash) {
  auto* object = As<HashObject>(hash, Kind::kHash);
  if (object == nullptr) return kInvalidHandle;
  delete object;
  return kSuccess;
}

// ECCPUBLICBLOB: the header (magic "ECS1", 32) and X, Y. ECCPRIVATEBLOB: ("ECS2", 32), X, Y, d.
ZARN_EXPORT NTSTATUS ZarnCrypto_BCryptImportKeyPair(BCRYPT_ALG_HANDLE algorithm,
                                                    BCRYPT_KEY_HANDLE importKey, LPCWSTR blobType,
                                                    BCRYPT_KEY_HANDLE* key, PUCHAR input,
                                                    ULONG size, ULONG flags) {
  auto* provider = As<AlgorithmObject>(algorithm, Kind::kAlgorithm);
  if (provider == nullptr) return kInvalidHandle;
  if (key == nullptr || input == nullptr || importKey != nullptr || flags != 0) {
    return kInvalidParameter;
  }
  *key = nullptr;
  if (provider->algorithm != Algorithm::kEcdsaP256) return kNotSupported;
  const bool isPrivate = View(blobType) == View(BCRYPT_ECCPRIVATE_BLOB);
  if (!isPrivate && View(blobType) != View(BCRYPT_ECCPUBLIC_BLOB)) return kNotSupported;
  BCRYPT_ECCKEY_BLOB header;
  if (size < sizeof header) return kInvalidParameter;
  std::memcpy(&header, input, sizeof header);
  const ULONG parts = isPrivate ? 3 : 2;
  const ULONG magic = isPrivate ? BCRYPT_ECDSA_PRIVATE_P256_MAGIC : BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
  if (header.dwMagic != magic || header.cbKey != kCoordinate ||
      size != sizeof header + parts * kCoordinate) {
    return kInvalidParameter;
  }
  const unsigned char* body = input + sizeof header;
  std::unique_ptr<KeyObject> object(new (std::nothrow) KeyObject());
  if (!object) return kNoMemory;
  object->key = KeyFromParts(body, isPrivate ? body + 2 * kCoordinate : nullptr);
  if (object->key == nullptr) return kInvalidParameter;
  object->hasPrivate = isPrivate;
  object->finalized = true;
  *key = object.release();
  return kSuccess;
}

ZARN_EXPORT NTSTATUS ZarnCrypto_BCryptDestroyKey(BCRYPT_KEY_HANDLE key) {
  auto* object = As<KeyObject>(key, Kind::kKey);
  if (object == nullptr) return kInvalidHandle;
  delete object;
  return kSuccess;
}

ZARN_EXPORT NTSTATUS ZarnCrypto_BCryptVerifySignature(BCRYPT_KEY_HANDLE key, void* padding,
                                                      PUCHAR hash, ULONG hashSize, PUCHAR signature,
                                                      ULONG signatureSize, ULONG flags) {
  auto* object = As<KeyObject>(key, Kind::kKey);
  if (object == nullptr || !object->finalized) return kInvalidHandle;
  if (padding != nullptr || flags != 0 || hash == nullptr || hashSize == 0 ||
      signature == nullptr) {
    return kInvalidParameter;
  }
  // CNG takes r and s side by side, each as long as a coordinate.
  if (signatureSize != 2 * kCoordinate) return kInvalidSignature;
  Sig sig(ECDSA_SIG_new());
  if (!sig) return kNoMemory;
  BIGNUM* r = BN_bin2bn(signature, kCoordinate, nullptr);
  BIGNUM* s = BN_bin2bn(signature + kCoordinate, kCoordinate, nullptr);
  if (r == nullptr || s == nullptr || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    return kNoMemory;
  }
  unsigned char* der = nullptr;
  const int derSize = i2d_ECDSA_SIG(sig.get(), &der);
  if (derSize <= 0) return kInternalError;
  PkeyContext context(EVP_PKEY_CTX_new(object->key, nullptr));
  int verified = -1;
  if (context && EVP_PKEY_verify_init(context.get()) == 1) {
    verified =
        EVP_PKEY_verify(context.get(), der, static_cast<std::size_t>(derSize), hash, hashSize);
  }
  OPENSSL_free(der);
  return verified == 1 ? kSuccess : kInvalidSignature;
}

ZARN_EXPORT NTSTATUS ZarnCrypto_BCryptGenerateKeyPair(BCRYPT_ALG_HANDLE algorithm,
                                                      BCRYPT_KEY_HANDLE* key, ULONG length,
                                                      ULONG flags) {
  auto* provider = As<AlgorithmObject>(algorithm, Kind::kAlgorithm);
  if (provider == nullptr) return kInvalidHandle;
  if (key == nullptr || flags != 0) return kInvalidParameter;
  *key = nullptr;
  if (provider->algorithm != Algorithm::kEcdsaP256) return kNotSupported;
  if (length != 256) return kInvalidParameter;
  std::unique_ptr<KeyObject> object(new (std::nothrow) KeyObject());
  if (!object) return kNoMemory;
  object->key = EVP_EC_gen("P-256");
  if (object->key == nullptr) return kInternalError;
  object->hasPrivate = true;
  *key = object.release();
  return kSuccess;
}

ZARN_EXPORT NTSTATUS ZarnCrypto_BCryptFinalizeKeyPair(BCRYPT_KEY_HANDLE key, ULONG flags) {
  auto* object = As<KeyObject>(key, Kind::kKey);
  if (object == nullptr) return kInvalidHandle;
  if (flags != 0 || object->finalized) return kInvalidParameter;
  object->finalized = true;
  return kSuccess;
}

ZARN_EXPORT NTSTATUS ZarnCrypto_BCryptExportKey(BCRYPT_KEY_HANDLE key, BCRYPT_KEY_HANDLE exportKey,
                                                LPCWSTR blobType, PUCHAR output, ULONG size,
                                                ULONG* result, ULONG flags) {
  auto* object = As<KeyObject>(key, Kind::kKey);
  if (object == nullptr || !object->finalized) return kInvalidHandle;
  if (exportKey != nullptr || result == nullptr || flags != 0) return kInvalidParameter;
  const bool isPrivate = View(blobType) == View(BCRYPT_ECCPRIVATE_BLOB);
  if (!isPrivate && View(blobType) != View(BCRYPT_ECCPUBLIC_BLOB)) return kNotSupported;
  if (isPrivate && !object->hasPrivate) return kInvalidParameter;
  BCRYPT_ECCKEY_BLOB header;
  header.dwMagic = isPrivate ? BCRYPT_ECDSA_PRIVATE_P256_MAGIC : BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
  header.cbKey = kCoordinate;
  const ULONG needed = sizeof header + (isPrivate ? 3 : 2) * kCoordinate;
  *result = needed;
  if (output == nullptr) return kSuccess;
  if (size < needed) return kBufferTooSmall;
  unsigned char point[1 + 2 * kCoordinate];
  std::size_t pointSize = 0;
  if (EVP_PKEY_get_octet_string_param(object->key, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point,
                                      &pointSize) != 1 ||
      pointSize != sizeof point || point[0] != 0x04) {
    return kInternalError;
  }
  std::memcpy(output, &header, sizeof header);
  std::memcpy(output + sizeof header, point + 1, 2 * kCoordinate);
  if (isPrivate) {
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(object->key, OSSL_PKEY_PARAM_PRIV_KEY, &raw) != 1) {
      return kInternalError;
    }
    Bignum scalar(raw);
    if (BN_bn2binpad(scalar.get(), output + sizeof header + 2 * kCoordinate, kCoordinate) !=
        static_cast<int>(kCoordinate)) {
      return kInternalError;
    }
  }
  return kSuccess;
}

ZARN_EXPORT NTSTATUS ZarnCrypto_BCryptSignHash(BCRYPT_KEY_HANDLE key, void* padding, PUCHAR hash,
                                               ULONG hashSize, PUCHAR output, ULONG outputSize,
                                               ULONG* result, ULONG flags) {
  auto* object = As<KeyObject>(key, Kind::kKey);
  if (object == nullptr || !object->finalized) return kInvalidHandle;
  if (padding != nullptr || flags != 0 || hash == nullptr || hashSize == 0 || result == nullptr) {
    return kInvalidParameter;
  }
  if (!object->hasPrivate) return kInvalidParameter;
  *result = 2 * kCoordinate;
  if (output == nullptr) return kSuccess;
  if (outputSize < 2 * kCoordinate) return kBufferTooSmall;
  PkeyContext context(EVP_PKEY_CTX_new(object->key, nullptr));
  if (!context || EVP_PKEY_sign_init(context.get()) != 1) return kInternalError;
  unsigned char der[80];
  std::size_t derSize = sizeof der;
  if (EVP_PKEY_sign(context.get(), der, &derSize, hash, hashSize) != 1) return kInternalError;
  const unsigned char* cursor = der;
  Sig sig(d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(derSize)));
  if (!sig) return kInternalError;
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(sig.get(), &r, &s);
  if (BN_bn2binpad(r, output, kCoordinate) != static_cast<int>(kCoordinate) ||
      BN_bn2binpad(s, output + kCoordinate, kCoordinate) != static_cast<int>(kCoordinate)) {
    return kInternalError;
  }
  return kSuccess;
}

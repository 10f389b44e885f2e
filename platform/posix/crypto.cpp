// Host stand-ins of the CNG calls. The work is done by a small module of our own over libcrypto
// (crypto/openssl_module.cpp), loaded on the first call, as Windows binds bcrypt.dll on first
// use: a run with nothing to verify maps no crypto library. The module is looked for beside the
// program only, never through a search path or the environment, since a library found elsewhere
// would decide what verifies. Without it every call fails, and a failed call is a refusal.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "standins.h"

namespace zarn::posix {
namespace {

// STATUS_PROCEDURE_NOT_FOUND, as a call of a missing export answers on Windows.
constexpr NTSTATUS kCngUnavailable = static_cast<NTSTATUS>(0xC000007Au);

constexpr char kModuleName[] = "zarncrypto.so";

void* CryptoModule() {
  static void* const module = []() -> void* {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return nullptr;
    std::string path(self, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return nullptr;
    path.resize(slash + 1);
    path += kModuleName;
    return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }();
  return module;
}

// The module's export of the same name and type ("ZarnCrypto_" and the call's name).
template <typename F>
F Bound(const char* name) {
  void* const module = CryptoModule();
  if (module == nullptr) return nullptr;
  return reinterpret_cast<F>(::dlsym(module, (std::string("ZarnCrypto_") + name).c_str()));
}

}  // namespace

#define ZARN_FORWARD(function, ...)                               \
  static const auto proc = Bound<decltype(&function)>(#function); \
  return proc != nullptr ? proc(__VA_ARGS__) : kCngUnavailable

NTSTATUS BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* algorithm, LPCWSTR id,
                                     LPCWSTR implementation, ULONG flags) {
  ZARN_FORWARD(BCryptOpenAlgorithmProvider, algorithm, id, implementation, flags);
}

NTSTATUS BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm, ULONG flags) {
  ZARN_FORWARD(BCryptCloseAlgorithmProvider, algorithm, flags);
}

NTSTATUS BCryptCreateHash(BCRYPT_ALG_HANDLE algorithm, BCRYPT_HASH_HANDLE* hash, PUCHAR object,
                          ULONG objectSize, PUCHAR secret, ULONG secretSize, ULONG flags) {
  ZARN_FORWARD(BCryptCreateHash, algorithm, hash, object, objectSize, secret, secretSize, flags);
}

NTSTATUS BCryptHashData(BCRYPT_HASH_HANDLE hash, PUCHAR input, ULONG size, ULONG flags) {
  ZARN_FORWARD(BCryptHashData, hash, input, size, flags);
}

NTSTATUS BCryptFinishHash(BCRYPT_HASH_HANDLE hash, PUCHAR output, ULONG size, ULONG flags) {
  ZARN_FORWARD(BCryptFinishHash, hash, output, size, flags);
}

NTSTATUS BCryptDestroyHash(BCRYPT_HASH_HANDLE hash) { ZARN_FORWARD(BCryptDestroyHash, hash); }

NTSTATUS BCryptImportKeyPair(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE importKey,
                             LPCWSTR blobType, BCRYPT_KEY_HANDLE* key, PUCHAR input, ULONG size,
                             ULONG flags) {
  ZARN_FORWARD(BCryptImportKeyPair, algorithm, importKey, blobType, key, input, size, flags);
}

NTSTATUS BCryptDestroyKey(BCRYPT_KEY_HANDLE key) { ZARN_FORWARD(BCryptDestroyKey, key); }

NTSTATUS BCryptVerifySignature(BCRYPT_KEY_HANDLE key, void* padding, PUCHAR hash, ULONG hashSize,
                               PUCHAR signature, ULONG signatureSize, ULONG flags) {
  ZARN_FORWARD(BCryptVerifySignature, key, padding, hash, hashSize, signature, signatureSize,
               flags);
}

NTSTATUS BCryptGenerateKeyPair(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE* key, ULONG length,
                               ULONG flags) {
  ZARN_FORWARD(BCryptGenerateKeyPair, algorithm, key, length, flags);
}

NTSTATUS BCryptFinalizeKeyPair(BCRYPT_KEY_HANDLE key, ULONG flags) {
  ZARN_FORWARD(BCryptFinalizeKeyPair, key, flags);
}

NTSTATUS BCryptExportKey(BCRYPT_KEY_HANDLE key, BCRYPT_KEY_HANDLE exportKey, LPCWSTR blobType,
                         PUCHAR output, ULONG size, ULONG* result, ULONG flags) {
  ZARN_FORWARD(BCryptExportKey, key, exportKey, blobType, output, size, result, flags);
}

NTSTATUS BCryptSignHash(BCRYPT_KEY_HANDLE key, void* padding, PUCHAR hash, ULONG hashSize,
                        PUCHAR output, ULONG outputSize, ULONG* result, ULONG flags) {
  ZARN_FORWARD(BCryptSignHash, key, padding, hash, hashSize, output, outputSize, result, flags);
}

#undef ZARN_FORWARD

}  // namespace zarn::posix

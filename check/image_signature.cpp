#include "check/image_signature.h"

#include <cstdint>
#include <fstream>

#include "settings/ansi_text.h"

namespace zarn::check {
namespace {

// The PE format's fixed places (Microsoft's "PE Format" document).
constexpr std::uint64_t kNewHeaderOffsetAt = 0x3C;   // e_lfanew of the DOS header
constexpr std::uint64_t kFileHeaderSize = 20;        // after the four bytes "PE\0\0"
constexpr std::uint64_t kOptionalHeaderSizeAt = 16;  // within the file header
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
// Where NumberOfRvaAndSizes stands in the optional header; the directories follow it.
constexpr std::uint64_t kDirectoryCountAtPe32 = 92;
constexpr std::uint64_t kDirectoryCountAtPe32Plus = 108;
constexpr std::uint32_t kSecurityDirectory = 4;
constexpr std::uint64_t kDirectorySize = 8;
// WIN_CERTIFICATE: dwLength, wRevision, wCertificateType, then the certificate.
constexpr std::uint64_t kCertificateHeaderSize = 8;
constexpr std::uint16_t kCertificatePkcsSignedData = 0x0002;

// Little-endian reads at an offset, each refused when it would pass the end of the file.
class Reader {
 public:
  explicit Reader(std::istream& in) : in_(in) {
    in_.seekg(0, std::ios::end);
    const std::streamoff end = in_.tellg();
    size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
  }

  std::uint64_t size() const { return size_; }

  bool Bytes(std::uint64_t at, std::uint64_t count, unsigned char* out) {
    if (at > size_ || count > size_ - at) return false;
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(at));
    in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    return static_cast<std::uint64_t>(in_.gcount()) == count;
  }

  bool U16(std::uint64_t at, std::uint16_t* value) {
    unsigned char b[2];
    if (!Bytes(at, 2, b)) return false;
    *value = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    return true;
  }

  bool U32(std::uint64_t at, std::uint32_t* value) {
    unsigned char b[4];
    if (!Bytes(at, 4, b)) return false;
    *value = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
             (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return true;
  }

 private:
  std::istream& in_;
  std::uint64_t size_ = 0;
};

}  // namespace

ImageSignature ImageSignatureOf(std::istream& image) {
  Reader r(image);
  unsigned char mz[2];
  std::uint32_t peAt = 0;
  if (!r.Bytes(0, 2, mz) || mz[0] != 'M' || mz[1] != 'Z' || !r.U32(kNewHeaderOffsetAt, &peAt)) {
    return ImageSignature::kNotAnImage;
  }
  unsigned char pe[4];
  if (!r.Bytes(peAt, 4, pe) || pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0) {
    return ImageSignature::kNotAnImage;
  }
  const std::uint64_t fileHeader = static_cast<std::uint64_t>(peAt) + 4;
  const std::uint64_t optional = fileHeader + kFileHeaderSize;
  std::uint16_t optionalSize = 0;
  std::uint16_t magic = 0;
  if (!r.U16(fileHeader + kOptionalHeaderSizeAt, &optionalSize) || !r.U16(optional, &magic)) {
    return ImageSignature::kNotAnImage;
  }
  std::uint64_t countAt = 0;
  if (magic == kMagicPe32) {
    countAt = kDirectoryCountAtPe32;
  } else if (magic == kMagicPe32Plus) {
    countAt = kDirectoryCountAtPe32Plus;
  } else {
    return ImageSignature::kNotAnImage;
  }
  std::uint32_t directories = 0;
  if (countAt + 4 > optionalSize || !r.U32(optional + countAt, &directories)) {
    return ImageSignature::kNotAnImage;
  }
  // The directory must be among those the header declares, and inside the optional header.
  const std::uint64_t entry = countAt + 4 + kSecurityDirectory * kDirectorySize;
  if (directories <= kSecurityDirectory || entry + kDirectorySize > optionalSize) {
    return ImageSignature::kNone;
  }
  std::uint32_t tableAt = 0;
  std::uint32_t tableSize = 0;
  if (!r.U32(optional + entry, &tableAt) || !r.U32(optional + entry + 4, &tableSize)) {
    return ImageSignature::kNotAnImage;
  }
  if (tableAt == 0 && tableSize == 0) return ImageSignature::kNone;
  // Unlike the other directories, this one holds a file offset, not an address in memory.
  if (tableAt == 0 || tableSize < kCertificateHeaderSize ||
      static_cast<std::uint64_t>(tableAt) + tableSize > r.size()) {
    return ImageSignature::kUnreadable;
  }
  std::uint32_t length = 0;
  std::uint16_t type = 0;
  if (!r.U32(tableAt, &length) || !r.U16(static_cast<std::uint64_t>(tableAt) + 6, &type) ||
      length <= kCertificateHeaderSize || length > tableSize ||
      type != kCertificatePkcsSignedData) {
    return ImageSignature::kUnreadable;
  }
  return ImageSignature::kPresent;
}

ImageSignature ImageSignatureOfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return ImageSignature::kNotAnImage;
  return ImageSignatureOf(in);
}

bool IsProgramFileName(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return false;
  const std::string extension = lowerAnsi(name.substr(dot + 1));
  return extension == "exe" || extension == "dll" || extension == "ocx";
}

}  // namespace zarn::check

// The DER framing of the few structures the trust files hold (a public key's
// SubjectPublicKeyInfo, a private key's PKCS#8, an ECDSA signature): tag, definite length in its
// shortest form, content. Only the framing: no cryptography here.
#pragma once

#include <cstddef>
#include <string>

namespace zarn {

class DerReader {
 public:
  explicit DerReader(const std::string& bytes) : bytes_(bytes) {}

  // The next element when its tag is the one asked for; false (and nothing read) for another
  // tag, a length that is not minimal, indefinite or runs past the end.
  bool Read(unsigned char tag, std::string* content);
  bool AtEnd() const { return pos_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  std::size_t pos_ = 0;
};

// One element: the tag, the shortest length form, the content.
std::string DerElement(unsigned char tag, const std::string& content);

// The magnitude of a DER INTEGER that must be positive and at most `size` bytes long, left-padded
// with zeros to exactly `size` bytes. False for an empty, negative, zero or non-minimal number.
bool DerPositiveInteger(const std::string& content, std::size_t size, std::string* padded);
// A positive number given in big-endian bytes (leading zeros allowed) as DER INTEGER content.
std::string DerIntegerContent(const std::string& magnitude);

constexpr unsigned char kDerInteger = 0x02;
constexpr unsigned char kDerBitString = 0x03;
constexpr unsigned char kDerOctetString = 0x04;
constexpr unsigned char kDerOid = 0x06;
constexpr unsigned char kDerSequence = 0x30;

}  // namespace zarn

#include "trust/der.h"

namespace zarn {

bool DerReader::Read(unsigned char tag, std::string* content) {
  std::size_t pos = pos_;
  if (bytes_.size() - pos < 2 || static_cast<unsigned char>(bytes_[pos]) != tag) return false;
  ++pos;
  std::size_t length = static_cast<unsigned char>(bytes_[pos++]);
  if (length & 0x80) {
    // Long form: one to three length bytes, none of them leading zeros, and only for lengths of
    // 128 and more (the trust structures are far smaller than 16 MB).
    const std::size_t count = length & 0x7f;
    if (count == 0 || count > 3 || bytes_.size() - pos < count) return false;
    if (bytes_[pos] == 0) return false;
    length = 0;
    for (std::size_t i = 0; i < count; ++i) {
      length = (length << 8) | static_cast<unsigned char>(bytes_[pos++]);
    }
    if (length < 0x80) return false;
  }
  if (bytes_.size() - pos < length) return false;
  if (content != nullptr) *content = bytes_.substr(pos, length);
  pos_ = pos + length;
  return true;
}

std::string DerElement(unsigned char tag, const std::string& content) {
  std::string out(1, static_cast<char>(tag));
  const std::size_t n = content.size();
  if (n < 0x80) {
    out += static_cast<char>(n);
  } else if (n < 0x100) {
    out += '\x81';
    out += static_cast<char>(n);
  } else {
    out += '\x82';
    out += static_cast<char>((n >> 8) & 0xff);
    out += static_cast<char>(n & 0xff);
  }
  return out + content;
}

bool DerPositiveInteger(const std::string& content, std::size_t size, std::string* padded) {
  if (content.empty()) return false;
  const auto first = static_cast<unsigned char>(content[0]);
  if (first & 0x80) return false;  // negative
  std::string magnitude = content;
  if (first == 0) {
    // A leading zero only where the next byte would otherwise read as a sign.
    if (content.size() == 1) return false;  // zero
    if (!(static_cast<unsigned char>(content[1]) & 0x80)) return false;
    magnitude.erase(0, 1);
  }
  if (magnitude.size() > size) return false;
  *padded = std::string(size - magnitude.size(), '\0') + magnitude;
  return true;
}

std::string DerIntegerContent(const std::string& magnitude) {
  std::size_t start = 0;
  while (start + 1 < magnitude.size() && magnitude[start] == 0) ++start;
  std::string content = magnitude.substr(start);
  if (content.empty()) content = std::string(1, '\0');
  if (static_cast<unsigned char>(content[0]) & 0x80) content.insert(content.begin(), '\0');
  return content;
}

}  // namespace zarn

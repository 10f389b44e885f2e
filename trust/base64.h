// Base64 (RFC 4648, the standard alphabet with '=' padding) as the trust files carry keys: the
// decoder is strict, so one text has one meaning: no blanks or line breaks, no missing or extra
// padding, no bits set past the last byte.
#pragma once

#include <string>

namespace zarn {

std::string EncodeBase64(const std::string& bytes);
// False for anything that is not the canonical encoding of some bytes.
bool DecodeBase64(const std::string& text, std::string* bytes);

}  // namespace zarn

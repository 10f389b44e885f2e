// Whether a Windows program file (exe, dll, ocx) carries an Authenticode signature: the PE
// header's security directory names a certificate table inside the file that holds a signature.
// Presence only: neither the signature nor its certificate chain is checked. Every offset read
// from the file is checked against its size first, so a cut or crafted file is read safely.
#pragma once

#include <istream>
#include <string>

namespace zarn::check {

enum class ImageSignature {
  kNotAnImage,  // no PE header that could be read: not a Windows program file
  kNone,        // a PE image without a certificate table
  kUnreadable,  // a certificate table that lies outside the file or holds no signature
  kPresent,     // a certificate table with a PKCS #7 signature
};

ImageSignature ImageSignatureOf(std::istream& image);
// The file read from its start; kNotAnImage when it cannot be opened.
ImageSignature ImageSignatureOfFile(const std::string& path);

// Files that Windows loads as programs, so that application control checks their signature:
// .exe, .dll and .ocx (COM servers are DLLs by another name).
bool IsProgramFileName(const std::string& name);

}  // namespace zarn::check

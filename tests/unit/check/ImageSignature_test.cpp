// Reading a program file's header for an Authenticode signature: images made here byte by byte
// (a PE header without sections, then the certificate table where a case puts it), so that every
// bound is tried, and the checker's rule over an update folder that installs them. The round
// trip with real signed exes of the Windows build is tests/signing.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "check/findings.h"
#include "check/folder_check.h"
#include "check/image_signature.h"
#include "support/TestSupport.h"

namespace zarn::test {
namespace {

using check::ImageSignature;

void Put16(std::string& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

struct Image {
  bool plus = false;                  // PE32+ (64-bit) instead of PE32
  std::uint32_t peAt = 0x80;          // e_lfanew
  std::uint32_t directories = 16;     // NumberOfRvaAndSizes
  std::uint32_t optionalSize = 0;     // SizeOfOptionalHeader; 0: as large as the directories
  std::uint16_t magic = 0;            // 0: the one of plus
  bool signedTable = false;           // a certificate table after the headers
  std::uint32_t certificateType = 2;  // WIN_CERT_TYPE_PKCS_SIGNED_DATA
  std::int64_t tableAt = -1;          // the directory's offset; -1: where the table is
  std::int64_t tableSizeShift = 0;    // changes the directory's size
  std::int64_t lengthShift = 0;       // changes the certificate's own length
};

// The bytes of an image: "MZ", e_lfanew, "PE\0\0", the file header, the optional header with
// its directories, and, when signed, an eight-byte aligned certificate table at the end.
std::string Build(const Image& image) {
  const std::size_t countAt = image.plus ? 108 : 92;
  const std::size_t optionalSize =
      image.optionalSize != 0 ? image.optionalSize : countAt + 4 + 16 * 8;
  const std::size_t optional = image.peAt + 24;
  std::string b(optional + optionalSize, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, image.peAt);
  b.replace(image.peAt, 4, std::string("PE\0\0", 4));
  Put16(b, image.peAt + 4, image.plus ? 0x8664 : 0x14C);
  Put16(b, image.peAt + 4 + 16, static_cast<std::uint32_t>(optionalSize));
  Put16(b, optional, image.magic != 0 ? image.magic : (image.plus ? 0x20B : 0x10B));
  if (countAt + 4 <= optionalSize) Put32(b, optional + countAt, image.directories);
  if (image.signedTable) {
    b.resize((b.size() + 7) / 8 * 8, '\0');
    const std::string pkcs7 = "stands for a PKCS #7 signature";
    const std::uint32_t length = static_cast<std::uint32_t>(8 + pkcs7.size());
    const std::uint32_t tableAt = static_cast<std::uint32_t>(b.size());
    const std::uint32_t tableSize = (length + 7) / 8 * 8;
    std::string table(tableSize, '\0');
    Put32(table, 0, static_cast<std::uint32_t>(length + image.lengthShift));
    Put16(table, 4, 0x0200);
    Put16(table, 6, image.certificateType);
    table.replace(8, pkcs7.size(), pkcs7);
    b += table;
    const std::size_t entry = optional + countAt + 4 + 4 * 8;
    if (entry + 8 <= b.size()) {
      Put32(b, entry, image.tableAt < 0 ? tableAt : static_cast<std::uint32_t>(image.tableAt));
      Put32(b, entry + 4, static_cast<std::uint32_t>(tableSize + image.tableSizeShift));
    }
  }
  return b;
}

ImageSignature Read(const std::string& bytes) {
  std::istringstream in(bytes);
  return check::ImageSignatureOf(in);
}

TEST(ImageSignature, HeaderFieldsAndBounds) {
  struct Case {
    const char* name;
    Image image;
    ImageSignature expected;
  };
  auto signedImage = [] {
    Image i;
    i.signedTable = true;
    return i;
  };
  auto with = [](Image i, auto change) {
    change(i);
    return i;
  };
  const Case cases[] = {
      {"unsigned PE32", Image{}, ImageSignature::kNone},
      {"unsigned PE32+", with(Image{}, [](Image& i) { i.plus = true; }), ImageSignature::kNone},
      {"signed PE32", signedImage(), ImageSignature::kPresent},
      {"signed PE32+", with(signedImage(), [](Image& i) { i.plus = true; }),
       ImageSignature::kPresent},
      {"header right after the DOS header", with(signedImage(), [](Image& i) { i.peAt = 0x40; }),
       ImageSignature::kPresent},
      {"table one byte past the end", with(signedImage(), [](Image& i) { i.tableSizeShift = 1; }),
       ImageSignature::kUnreadable},
      {"table starting past the end", with(signedImage(), [](Image& i) { i.tableAt = 0x10000; }),
       ImageSignature::kUnreadable},
      // 0xFFFFFFF8 + 16 is 8 in 32 bits, which would lie inside the file.
      {"offset and size that wrap around 32 bits",
       with(signedImage(),
            [](Image& i) {
              i.tableAt = 0xFFFFFFF8;
              i.tableSizeShift = 16 - 40;
            }),
       ImageSignature::kUnreadable},
      {"offset zero with a size", with(signedImage(), [](Image& i) { i.tableAt = 0; }),
       ImageSignature::kUnreadable},
      {"table smaller than a certificate header",
       with(signedImage(), [](Image& i) { i.tableSizeShift = -33; }), ImageSignature::kUnreadable},
      {"certificate longer than its table",
       with(signedImage(), [](Image& i) { i.lengthShift = 9; }), ImageSignature::kUnreadable},
      {"certificate of no more than its header",
       with(signedImage(), [](Image& i) { i.lengthShift = -30; }), ImageSignature::kUnreadable},
      {"an X.509 certificate, no signature",
       with(signedImage(), [](Image& i) { i.certificateType = 1; }), ImageSignature::kUnreadable},
      {"four directories: none for security",
       with(signedImage(), [](Image& i) { i.directories = 4; }), ImageSignature::kNone},
      {"optional header ending before the security directory",
       with(signedImage(), [](Image& i) { i.optionalSize = 92 + 4 + 4 * 8 + 4; }),
       ImageSignature::kNone},
      {"optional header ending before the directory count",
       with(Image{}, [](Image& i) { i.optionalSize = 90; }), ImageSignature::kNotAnImage},
      {"unknown optional header", with(signedImage(), [](Image& i) { i.magic = 0x107; }),
       ImageSignature::kNotAnImage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(Build(c.image)), c.expected);
  }
}

TEST(ImageSignature, FilesThatAreNoImage) {
  std::string signedBytes;
  {
    Image i;
    i.signedTable = true;
    signedBytes = Build(i);
  }
  std::string farHeader = signedBytes;
  Put32(farHeader, 0x3C, 0xFFFFFFFF);
  std::string noPe = signedBytes;
  noPe[0x81] = 'X';
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"text", "content\r\n"},
      {"MZ alone", "MZ"},
      {"DOS header cut before e_lfanew", signedBytes.substr(0, 0x3E)},
      {"e_lfanew far past the end", farHeader},
      {"no PE signature", noPe},
      {"an ELF file", std::string("\x7f"
                                  "ELF\x01\x01\x01",
                                  7) +
                          std::string(120, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.bytes), ImageSignature::kNotAnImage);
  }
}

// Every cut of a signed image reads safely, and none of them as signed: the table ends the file.
TEST(ImageSignature, EveryCutOfASignedImageReadsAsNotSigned) {
  Image i;
  i.signedTable = true;
  const std::string whole = Build(i);
  ASSERT_EQ(Read(whole), ImageSignature::kPresent);
  for (std::size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_NE(Read(whole.substr(0, n)), ImageSignature::kPresent);
  }
}

TEST(ImageSignature, ProgramFilesByName) {
  for (const char* name : {"Tool.exe", "TOOL.EXE", "ctl.ocx", "lib.Dll", "a.b.exe"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(check::IsProgramFileName(name));
  }
  for (const char* name : {"Tool.ttf", "exe", "Tool.exe.txt", "Tool.", "Tool.ex", "dll"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(check::IsProgramFileName(name));
  }
}

// The checker warns about each installed program file without a signature, in every list that
// copies from the folder, and says nothing about signed ones, other files, or what is not a PE.
TEST(ImageSignature, CheckerWarnsAboutUnsignedProgramsItInstalls) {
  Image signedImage;
  signedImage.signedTable = true;
  Image badTable = signedImage;
  badTable.tableSizeShift = 64;
  ScopedTempDir folder;
  WriteBytes(folder.path() / "Update.ini",
             "[Update]\r\nUpdateVersion=2\r\nAppPath=C:\\App\r\nCopyFiles=5\r\nCOMRegister=2\r\n"
             "[CopyFiles]\r\n1=%apppath%\\Plain.exe\r\n2=%apppath%\\Signed.exe\r\n"
             "3=%apppath%\\Notes.txt\r\n4=%apppath%\\Fake.dll\r\n5=%apppath%\\Broken.dll\r\n"
             "[Reg]\r\n1=%sysdir%\\Plain.ocx\r\n2=%sysdir%\\Signed.ocx\r\n");
  WriteBytes(folder.path() / "Plain.exe", Build(Image{}));
  WriteBytes(folder.path() / "Signed.exe", Build(signedImage));
  WriteBytes(folder.path() / "Notes.txt", Build(Image{}));  // a PE, but not by its name
  WriteBytes(folder.path() / "Fake.dll", "not a program\r\n");
  WriteBytes(folder.path() / "Broken.dll", Build(badTable));
  WriteBytes(folder.path() / "Plain.ocx", Build(Image{}));
  WriteBytes(folder.path() / "Signed.ocx", Build(signedImage));

  std::vector<check::Finding> findings;
  std::string problem;
  check::CheckRequest request;
  request.folder = folder.str();
  ASSERT_TRUE(check::CheckFolder(request, &findings, &problem)) << problem;

  std::vector<std::string> got;
  for (const check::Finding& f : findings) {
    EXPECT_EQ(f.kind, check::FindingKind::kUnsignedProgram) << check::FormatText(f);
    EXPECT_EQ(f.severity(), check::Severity::kWarning);
    got.push_back(f.section + " " + f.key + " line " + std::to_string(f.line) + ": " +
                  f.runDoes.substr(0, f.runDoes.find(':')));
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     "CopyFiles 1 line 7: Plain.exe carries no Authenticode signature",
                     "CopyFiles 5 line 11: Broken.dll's signature table cannot be read (no "
                     "Authenticode signature)",
                     "Reg 1 line 13: Plain.ocx carries no Authenticode signature"}));
}

}  // namespace
}  // namespace zarn::test

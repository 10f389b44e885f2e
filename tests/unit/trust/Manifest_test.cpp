// Update.sha256 as sha256sum writes it: both line ends, both modes, hex in either case, names
// looked up as Windows compares them; and every name that is not one plain file of the update
// folder, or a name listed twice, refuses the whole manifest with the line it is on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trust/manifest.h"

namespace zarn {
namespace {

const std::string kHexA(64, 'a');
const std::string kHexB = "0123456789ABCDEFabcdef0123456789ABCDEFabcdef0123456789abcdefABCD";

TEST(Manifest, ReadsWhatSha256sumPrints) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"LF, text mode",
       kHexA + "  Update.ini\n" + kHexB + "  Kunden.csv\n",
       {"Update.ini", "Kunden.csv"}},
      {"CR LF",
       kHexA + "  Update.ini\r\n" + kHexB + "  Kunden.csv\r\n",
       {"Update.ini", "Kunden.csv"}},
      {"binary mode",
       kHexA + " *Update.ini\n" + kHexB + " *Prog.exe\n",
       {"Update.ini", "Prog.exe"}},
      {"no line end after the last line",
       kHexA + "  Update.ini\n" + kHexB + "  a.dll",
       {"Update.ini", "a.dll"}},
      {"blanks inside and before a name",
       kHexA + "  Neue Liste.csv\n" + kHexB + "   lead.txt\n",
       {"Neue Liste.csv", " lead.txt"}},
      {"a code page letter",
       kHexA + "  K\xfc"
               "ndigung.doc\n",
       {"K\xfc"
        "ndigung.doc"}},
      {"a name like a device but longer",
       kHexA + "  CONSOLE.txt\n" + kHexB + "  COM10.ini\n",
       {"CONSOLE.txt", "COM10.ini"}},
      {"an empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Manifest manifest;
    std::string why;
    ASSERT_TRUE(ParseManifest(c.bytes, &manifest, &why)) << why;
    ASSERT_EQ(manifest.entries.size(), c.names.size());
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(manifest.entries[i].name, c.names[i]);
      EXPECT_EQ(manifest.entries[i].line, static_cast<int>(i + 1));
    }
  }
}

TEST(Manifest, KeepsTheDigestInEitherCaseAndFindsNamesWithoutRegardToCase) {
  Manifest manifest;
  std::string why;
  ASSERT_TRUE(ParseManifest(kHexB + "  Kunden.CSV\r\n" + kHexA +
                                "  K\xfc"
                                "ndigung.doc\r\n",
                            &manifest, &why))
      << why;
  const ManifestEntry* entry = manifest.Find("kunden.csv");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(DigestHex(entry->digest),
            "0123456789abcdefabcdef0123456789abcdefabcdef0123456789abcdefabcd");
  EXPECT_EQ(manifest.Find("KUNDEN.csv"), entry);
  // Accented letters follow the code page, as Windows compares them.
  EXPECT_EQ(manifest.Find("K\xdc"
                          "NDIGUNG.DOC"),
            &manifest.entries[1]);
  EXPECT_EQ(manifest.Find("Kunden.csv "), nullptr);
  EXPECT_EQ(manifest.Find("Kunden"), nullptr);
  EXPECT_EQ(ManifestLine("Kunden.CSV", entry->digest),
            "0123456789abcdefabcdef0123456789abcdefabcdef0123456789abcdefabcd  Kunden.CSV\n");
}

TEST(Manifest, RefusesEveryNameThatIsNotOnePlainFile) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* why;
  };
  const std::string ok = kHexA + "  Update.ini\n";
  const Case cases[] = {
      {"parent folder", ok + kHexB + "  ..\\Windows\\evil.dll\n",
       "line 2 names a path, not a file of the update folder"},
      {"forward slash", kHexB + "  sub/file.txt\n", "line 1 names a path"},
      {"drive", ok + kHexB + "  C:evil.dll\n", "line 2 names a file with ':'"},
      {"stream", ok + kHexB + "  a.txt:stream\n", "line 2 names a file with ':'"},
      {"UNC", ok + kHexB + "  \\\\server\\share\\x\n", "line 2 names a path"},
      {"tab", ok + kHexB + "  a\tb.txt\n", "line 2 names a file with a control character"},
      {"lone CR", ok + kHexB + "  a\rb.txt\n", "line 2 names a file with a control character"},
      {"two CRs", ok + kHexB + "  a.txt\r\r\n", "line 2 names a file with a control character"},
      {"NUL", ok + kHexB + "  a" + std::string(1, '\0') + "b\n",
       "line 2 names a file with a control character"},
      {"DEL", ok + kHexB + "  a\x7f.txt\n", "line 2 names a file with a control character"},
      {"trailing dot", ok + kHexB + "  Update.ini.\n", "line 2 names a file ending in a dot"},
      {"trailing blank", ok + kHexB + "  Update.ini \n", "line 2 names a file ending in a dot"},
      {"dot dot", ok + kHexB + "  ..\n", "line 2 names a file ending in a dot"},
      {"wildcard", ok + kHexB + "  *.dll\n", "line 2 names a file with a character Windows"},
      {"pipe", ok + kHexB + "  a|b\n", "line 2 names a file with a character Windows"},
      {"device", ok + kHexB + "  NUL\n", "line 2 names a device (NUL)"},
      {"device in lower case with extension", ok + kHexB + "  con.txt\n",
       "line 2 names a device (con.txt)"},
      {"device with blank before the dot", ok + kHexB + "  aux .ini\n", "line 2 names a device"},
      {"port", ok + kHexB + "  com1\n", "line 2 names a device"},
      {"printer port", ok + kHexB + "  LPT9.log\n", "line 2 names a device"},
      {"superscript port", ok + kHexB + "  COM\xb9\n", "line 2 names a device"},
      {"console input", ok + kHexB + "  CONIN$\n", "line 2 names a device"},
      {"too long", ok + kHexB + "  " + std::string(256, 'x') + "\n",
       "line 2 names a file name longer"},
      {"twice", ok + kHexB + "  Kunden.csv\n" + kHexA + "  Kunden.csv\n",
       "line 3 lists Kunden.csv a second time"},
      {"twice in another case", ok + kHexB + "  update.INI\n",
       "line 2 lists update.INI a second time"},
      {"twice, accented", kHexB + "  \xe4.txt\n" + kHexA + " *\xc4.TXT\n",
       "line 2 lists \xc4.TXT a second time"},
      {"no name", ok + kHexB + "  \n", "line 2 is not"},
      {"one blank only", ok + kHexB + " Update2.ini\n", "line 2 is not"},
      {"tab as separator", ok + kHexB + "\t Update2.ini\n", "line 2 is not"},
      {"63 hex digits", ok + kHexB.substr(1) + "  Update2.ini\n", "line 2 is not"},
      {"65 hex digits", ok + "0" + kHexB + "  Update2.ini\n", "line 2 is not"},
      {"not hex", ok + std::string(63, 'a') + "g  Update2.ini\n", "line 2 is not"},
      {"escaped name as GNU writes it", ok + "\\" + kHexB + "  a\\\\b\n", "line 2 is not"},
      {"BSD tag form", "SHA256 (Update.ini) = " + kHexA + "\n", "line 1 is not"},
      {"empty line", ok + "\n" + kHexB + "  a.txt\n", "line 2 is not"},
      {"empty CR LF line", ok + "\r\n", "line 2 is not"},
      {"byte order mark", "\xef\xbb\xbf" + ok, "line 1 is not"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Manifest manifest;
    manifest.entries.resize(1);
    std::string why;
    EXPECT_FALSE(ParseManifest(c.bytes, &manifest, &why));
    EXPECT_TRUE(manifest.entries.empty()) << "a refused manifest left entries";
    EXPECT_EQ(why.rfind("Update.sha256 ", 0), 0u) << why;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

}  // namespace
}  // namespace zarn

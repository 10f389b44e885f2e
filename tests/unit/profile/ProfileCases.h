// The table of profile reads that the profile call tests and the snapshot's differential test
// share: one struct per case, the file's bytes, the call's arguments and the answer Windows gives,
// and where Wine is known to answer differently, why and Wine's answer.
#pragma once

#include <cstdio>
#include <string>

#include "platform/win32api.h"

namespace zarn::profile_cases {

using namespace std::string_literals;

// Stand for "no such file" and "a folder of that name" in the tables.
inline const std::string kMissing = "<no file>";
inline const std::string kFolder = "<folder>";
inline constexpr char kSentinel = '\xCC';

// Bytes made readable for failure messages.
inline std::string Shown(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// One file with sections and keys in every form the format allows.
inline const std::string kMixed =
    "[Sec]\r\n"
    "name1=val1\r\n"
    "  Spaced  =  sp val  \r\n"
    "q=\"val2\"\r\n"
    "q2=\" x \"\r\n"
    "sq='y'\r\n"
    "half=\"abc\r\n"
    "noeq\r\n"
    ";comment=3\r\n"
    "empty=\r\n"
    "tab=\tt\t\r\n"
    "[Sec]\r\n"
    "dup2=second\r\n"
    "name1=again\r\n"
    "[ Other ]\r\n"
    "k=v\r\n";

// The layout of Wine's own conformance tests, whose Windows results are documented there.
inline const std::string kLists =
    "[section1]\r\nname1=val1\r\nname2=\"val2\"\r\nname3\r\nname4=a\r\n[section2]\r\n";

struct ReadCase {
  const char* name;
  std::string file;  // kMissing: no file at all
  const char* app;
  const char* key;
  const char* def;
  DWORD size;
  DWORD ret;
  std::string out;  // the buffer's bytes up to the last NUL written; the rest keeps the sentinel
  // Where Wine differs from Windows: why, and Wine's answer.
  const char* wine = nullptr;
  DWORD wineRet = 0;
  std::string wineOut = {};
};

inline const std::string k350(350, 'x');

// A file past the size of a first read: 40 KB of comments between the header and its key.
inline std::string LargeFile() {
  std::string text = "[A]\r\n";
  for (int i = 0; i < 2500; ++i) text += "; comment line\r\n";
  return text + "k=far\r\n[B]\r\nj=2\r\n";
}

inline const ReadCase kReadCases[] = {
    {"plain value", kMixed, "Sec", "name1", "d", 40, 4, "val1\0"s},
    {"section and key without regard to case", kMixed, "sec", "NAME1", "d", 40, 4, "val1\0"s},
    {"blanks around name and value in the file", kMixed, "Sec", "spaced", "d", 40, 6, "sp val\0"s},
    {"blanks around the caller's names", kMixed, " Sec ", "  name1 ", "d", 40, 4, "val1\0"s},
    {"a pair of quotes is dropped", kMixed, "Sec", "q", "d", 40, 4, "val2\0"s},
    {"blanks inside the quotes stay", kMixed, "Sec", "q2", "d", 40, 3, " x \0"s},
    {"single quotes are dropped too", kMixed, "Sec", "sq", "d", 40, 1, "y\0"s},
    {"a lone quote stays", kMixed, "Sec", "half", "d", 40, 4, "\"abc\0"s},
    {"first and last quote only", "[A]\r\nk=\"a\" b\"\r\n", "A", "k", "d", 40, 4, "a\" b\0"s},
    {"a line without = gives the default", kMixed, "Sec", "noeq", "d", 40, 1, "d\0"s},
    // A comment line is a key that no listing shows; asked for by its full text it answers.
    {"a comment line is found only by its full text", kMixed, "Sec", ";comment", "d", 40, 1,
     "3\0"s},
    {"a comment is no key of its words", kMixed, "Sec", "comment", "d", 40, 1, "d\0"s},
    {"empty value is not the default", kMixed, "Sec", "empty", "d", 40, 0, "\0"s},
    {"tabs around a value are dropped", kMixed, "Sec", "tab", "d", 40, 1, "t\0"s},
    {"a tab inside quotes stays", "[A]\r\nk=\"\t\"\r\n", "A", "k", "d", 40, 1, "\t\0"s},
    {"^Z and vertical tab count as blanks", "[A]\r\nk=\x1Ax\x0B\r\n", "A", "k", "d", 40, 1, "x\0"s},
    {"a no-break space is no blank", "[A]\r\nk=\xA0x\xA0\r\n", "A", "k", "d", 40, 3,
     "\xA0x\xA0\0"s},
    {"a key of a second section of the same name is not seen", kMixed, "Sec", "dup2", "d", 40, 1,
     "d\0"s},
    {"the first of two equal keys wins", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "d", 40, 1, "1\0"s},
    {"a key without = hides a later one with a value", "[A]\r\nk\r\nk=2\r\n", "A", "k", "d", 40, 1,
     "d\0"s},
    {"blanks inside the brackets", kMixed, "Other", "k", "d", 40, 1, "v\0"s},
    {"text after ] is ignored, [ without ] is a key line", "[A] x\r\nk=1\r\n[B\r\nj=2\r\n", "A",
     "j", "d", 40, 1, "2\0"s},
    {"a key of an earlier section is not seen", "[B]\r\nk=b\r\n[A]\r\nj=1\r\n", "A", "k", "d", 40,
     1, "d\0"s},
    {"a key of the next section is not seen", "[A]\r\nj=1\r\n[B]\r\nk=b\r\n", "A", "k", "d", 40, 1,
     "d\0"s},
    {"a \"[\" line without \"]\" before any section is a key of none", "[A=1\r\n[B]\r\nk=2\r\n",
     "[A", "[A", "d", 40, 1, "d\0"s},
    {"a key after 40 KB", LargeFile(), "A", "k", "d", 40, 3, "far\0"s},
    {"a section after 40 KB", LargeFile(), "B", "j", "d", 40, 1, "2\0"s},
    {"the last line needs no line end", "[A]\r\nj=1\r\nk=end", "A", "k", "d", 40, 3, "end\0"s},
    {"blanks before a header and blank lines inside a section", " \t[A] \r\n \t \r\n\r\n k=1\r\n",
     "A", "k", "d", 40, 1, "1\0"s},
    {"keys before the first section belong to none", "k0=before\r\n[A]\r\nk=1\r\n", "A", "k0", "d",
     40, 1, "d\0"s},
    {"the first = splits name and value", "[A]\r\n k = 1 = 2 \r\n", "A", "k", "d", 40, 5,
     "1 = 2\0"s},
    {"a semicolon inside a value is kept", "[A]\r\nk=1 ; x\r\n", "A", "k", "d", 40, 5, "1 ; x\0"s},
    {"LF line ends", "[A]\nk=lf\n[B]\nx=1\n", "a", "k", "d", 40, 2, "lf\0"s},
    {"a lone CR ends a line too", "[A]\rk=cr\r", "A", "k", "d", 40, 2, "cr\0"s},
    {"a NUL ends a value", "[A]\r\nk=a\0b\r\nj=2\r\n"s, "A", "k", "d", 40, 1, "a\0"s},
    {"a NUL in a value does not end the file", "[A]\r\nk=a\0b\r\nj=2\r\n"s, "A", "j", "d", 40, 1,
     "2\0"s},
    // Only ASCII letters are compared without regard to case; the program's names are ASCII.
    {"accented letters of names must match exactly", "[\xC4rger]\r\nk=1\r\n", "\xE4rger", "k", "d",
     40, 1, "d\0"s},
    {"missing file gives the default", kMissing, "Sec", "x", "dd", 40, 2, "dd\0"s},
    {"a folder given as the file gives the default", kFolder, "A", "k", "dd", 40, 2, "dd\0"s},
    {"a folder given as the file has no sections", kFolder, nullptr, nullptr, "d", 40, 0, "\0"s},
    {"missing section gives the default", kMixed, "Nope", "name1", "d", 40, 1, "d\0"s},
    {"missing key gives the default", kMixed, "Sec", "missing", "d", 40, 1, "d\0"s},
    {"the default loses trailing blanks", kMixed, "Sec", "missing", "dflt  ", 40, 4, "dflt\0"s},
    {"the default loses its quotes", kMixed, "Sec", "missing", "\"qd\"", 40, 2, "qd\0"s},
    {"NULL default is the empty text", kMixed, "Sec", "missing", nullptr, 40, 0, "\0"s},
    {"empty key name gives the default", kMixed, "Sec", "", "d", 40, 1, "d\0"s},
    {"empty section name gives the default", kMixed, "", "name1", "d", 40, 1, "d\0"s},
    {"UTF-16LE file with its mark", "\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\xE4\0\r\0\n\0"s, "A", "k", "d",
     40, 1, "\xE4\0"s},
    // Characters the code page lacks become "?"; the Euro sign has a place in it. (Windows and
    // Wine map some letters to a near one, such as a macron a to "a"; the host does not.)
    {"UTF-16LE characters outside the code page",
     "\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\xAC\x20\x3B\x04\r\0\n\0"s, "A", "k", "d", 40, 2, "\x80?\0"s},
    {"a UTF-8 mark is part of the first line", "\xEF\xBB\xBF[A]\r\nk=u8\r\n", "A", "k", "d", 40, 1,
     "d\0"s, "Wine honours the UTF-8 mark, Windows does not", 2, "u8\0"s},
    {"a UTF-16BE mark is not honoured", "\xFE\xFF\0[\0A\0]\0\r\0\n\0k\0=\0b"s, "A", "k", "d", 40, 1,
     "d\0"s, "Wine honours the UTF-16BE mark, Windows does not", 1, "b\0"s},

    // Buffer sizes around a value of four characters.
    {"value fits exactly", kMixed, "Sec", "name1", "d", 5, 4, "val1\0"s},
    {"value one over the buffer is cut", kMixed, "Sec", "name1", "d", 4, 3, "val\0"s},
    {"buffer one larger than needed", kMixed, "Sec", "name1", "d", 6, 4, "val1\0"s},
    {"buffer of one byte", kMixed, "Sec", "name1", "d", 1, 0, "\0"s},
    {"buffer of no bytes is not touched", kMixed, "Sec", "name1", "d", 0, 0, ""},
    {"quoted value, buffer one larger", kMixed, "Sec", "q", "d", 6, 4, "val2\0"s},
    {"quoted value fits exactly", kMixed, "Sec", "q", "d", 5, 4, "val2\0"s,
     "Wine cuts a quoted value that fills the buffer one character short; the host keeps the "
     "size - 1 characters the buffer has room for",
     3, "val\0"s},
    {"quoted value one over the buffer", kMixed, "Sec", "q", "d", 4, 3, "val\0"s},
    {"350 characters into 300", "[A]\r\nk=" + k350 + "\r\n", "A", "k", "d", 300, 299,
     k350.substr(0, 299) + '\0'},

    // Lists: NULL key lists the section's keys, NULL section the section names.
    {"key names skip lines without = and comments", kMixed, "Sec", nullptr, "d", 60, 36,
     "name1\0Spaced\0q\0q2\0sq\0half\0empty\0tab\0\0"s},
    {"key names", kLists, "section1", nullptr, "default", 40, 18, "name1\0name2\0name4\0\0"s},
    {"key names, buffer one over the list", kLists, "section1", nullptr, "default", 20, 18,
     "name1\0name2\0name4\0\0"s},
    // Windows reports a list that only just fits as cut (size - 2), as Wine's conformance tests
    // record for the section names.
    {"key names, buffer exactly the list", kLists, "section1", nullptr, "default", 19, 17,
     "name1\0name2\0name4\0\0"s, "Wine ends a cut list with one NUL only", 17,
     "name1\0name2\0name4\0"s},
    {"key names, buffer one under the list", kLists, "section1", nullptr, "default", 18, 16,
     "name1\0name2\0name\0\0"s, "Wine ends a cut list with one NUL only", 16,
     "name1\0name2\0name\0"s},
    {"key names cut inside a name", kLists, "section1", nullptr, "default", 16, 14,
     "name1\0name2\0na\0\0"s, "Wine ends a cut list with one NUL only", 14, "name1\0name2\0na\0"s},
    {"key names of a section without keys give the default", kLists, "section2", nullptr, "default",
     40, 7, "default\0"s},
    {"key names of a missing section give the default", kLists, "section9", nullptr, "default", 40,
     7, "default\0"s},
    {"section names", kLists, nullptr, nullptr, "default", 40, 18, "section1\0section2\0\0"s},
    {"section names whatever the key", kLists, nullptr, "name1", "default", 40, 18,
     "section1\0section2\0\0"s},
    {"section names, duplicates kept, blanks dropped", kMixed, nullptr, nullptr, "d", 40, 14,
     "Sec\0Sec\0Other\0\0"s},
    {"section names, buffer exactly the list", kLists, nullptr, nullptr, "default", 19, 17,
     "section1\0section2\0\0"s, "Wine ends a cut list with one NUL only", 17,
     "section1\0section2\0"s},
    {"section names cut inside a name", kLists, nullptr, nullptr, "default", 16, 14,
     "section1\0secti\0\0"s, "Wine ends a cut list with one NUL only", 14, "section1\0secti\0"s},
    {"section names of a missing file", kMissing, nullptr, nullptr, "default", 40, 0, "\0"s},
};

}  // namespace zarn::profile_cases

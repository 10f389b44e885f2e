// Helpers shared by the fuzz targets: a private temporary folder, whole-file writes and reads,
// and a light scan of profile text for the section and key names worth asking about. The scan
// is deliberately not a second profile parser: it only proposes names, the engine answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zarn::fuzz {

// A folder of its own under $TMPDIR (or /tmp), removed when the process exits normally.
const std::string& TempDir();

bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size);
bool ReadWholeFile(const std::string& path, std::string& out);

// Blanks only, as the program's read trims.
std::string TrimBlanks(const std::string& text);
// What the profile format skips around names and values: blanks, tabs, CR, LF, vertical tab,
// form feed and the DOS end-of-file mark.
std::string TrimSpace(const std::string& text);
std::string LowerAscii(std::string text);

struct NameCandidates {
  std::vector<std::string> sections;
  // (section, key) pairs, the section as the nearest header above the line named it.
  std::vector<std::pair<std::string, std::string>> keys;
};

// Every "[name]" line and every "name=" line, names cut at the first NUL, capped in number so
// that a huge input stays quick.
NameCandidates ScanNames(const std::string& text, std::size_t limit);

// Stops the process with a message that names the broken invariant; libFuzzer keeps the input.
[[noreturn]] void Fail(const char* what, const std::string& detail);

}  // namespace zarn::fuzz

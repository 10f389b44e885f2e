// What the checker tells the administrator: one finding per line of a file that the run will
// read otherwise than it seems to say, with what the run will do and what was probably meant;
// the table of finding kinds with their severities; the text and JSON forms; the exit code.
#pragma once

#include <string>
#include <vector>

namespace zarn::check {

enum class Severity { kWarning, kError };

enum class FindingKind {
  kByteOrderMark,
  kReadsOff,
  kRemarkInValue,
  kCountNotNumber,
  kCountAboveEntries,
  kCountAbsurd,
  kEntriesNotRead,
  kMissingFile,
  kNameCase,
  kUnknownPlaceholder,
  kNoUpdateVersion,
  kRepeatedSection,
  kRepeatedKey,
  kUnknownKey,
  kBreakTimeOutOfRange,
  kAppPathMissing,
  kLanguageTextMissing,
  kLanguageFileMissing,
  kUnsignedProgram,
  kManifestRefused,
  kNotInManifest,
  kHashMismatch,
  kSignatureRefused,
  kClientMissing,
};

struct FindingKindInfo {
  FindingKind kind;
  const char* id;  // a stable name for scripts, e.g. "reads-off"
  Severity severity;
};

const std::vector<FindingKindInfo>& FindingKinds();
const FindingKindInfo& InfoOf(FindingKind kind);

struct Finding {
  FindingKind kind;
  std::string file;     // the file as the admin named it (folder and name)
  int line = 0;         // 1 for the first line
  std::string section;  // the section the key stands in, "" for the file as a whole
  std::string key;
  std::string runDoes;  // what the run will do, in plain words
  std::string meant;    // what the admin probably meant

  Severity severity() const { return InfoOf(kind).severity; }
};

// 0 when there is no finding, 1 for warnings only, 2 when there is an error.
int ExitCodeOf(const std::vector<Finding>& findings);

// Findings in the order of files and lines.
void SortFindings(std::vector<Finding>& findings);

// One line: "FILE:LINE: error: [Section] Key: what the run does. Probably meant: ...".
std::string FormatText(const Finding& finding);
// {"findings":[...],"errors":N,"warnings":M}; texts go from the ANSI code page to UTF-8.
std::string FormatJson(const std::vector<Finding>& findings);

}  // namespace zarn::check

#include "check/findings.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace zarn::check {
namespace {

// An error: the run does something other than the file seems to say, or an action fails at
// every workstation. A warning: the run works, but the file is probably not what was meant.
const std::vector<FindingKindInfo> kKinds = {
    {FindingKind::kByteOrderMark, "byte-order-mark", Severity::kError},
    {FindingKind::kReadsOff, "reads-off", Severity::kError},
    {FindingKind::kRemarkInValue, "remark-in-value", Severity::kError},
    {FindingKind::kCountNotNumber, "count-not-a-number", Severity::kError},
    {FindingKind::kCountAboveEntries, "count-above-entries", Severity::kError},
    {FindingKind::kCountAbsurd, "count-absurd", Severity::kError},
    {FindingKind::kEntriesNotRead, "entries-not-read", Severity::kWarning},
    {FindingKind::kMissingFile, "missing-file", Severity::kError},
    {FindingKind::kNameCase, "name-case", Severity::kWarning},
    {FindingKind::kUnknownPlaceholder, "unknown-placeholder", Severity::kError},
    {FindingKind::kNoUpdateVersion, "no-usable-update-version", Severity::kError},
    {FindingKind::kRepeatedSection, "repeated-section", Severity::kWarning},
    {FindingKind::kRepeatedKey, "repeated-key", Severity::kWarning},
    {FindingKind::kUnknownKey, "unknown-key", Severity::kWarning},
    {FindingKind::kBreakTimeOutOfRange, "breaktime-out-of-range", Severity::kWarning},
    {FindingKind::kAppPathMissing, "apppath-missing", Severity::kError},
    {FindingKind::kLanguageTextMissing, "language-text-missing", Severity::kWarning},
    {FindingKind::kLanguageFileMissing, "language-file-missing", Severity::kWarning},
    // The run installs it, but application control may refuse to start or load it.
    {FindingKind::kUnsignedProgram, "unsigned-program", Severity::kWarning},
    {FindingKind::kManifestRefused, "manifest-refused", Severity::kError},
    {FindingKind::kNotInManifest, "not-in-manifest", Severity::kError},
    {FindingKind::kHashMismatch, "hash-mismatch", Severity::kError},
    {FindingKind::kSignatureRefused, "signature-refused", Severity::kError},
    {FindingKind::kClientMissing, "client-missing", Severity::kError},
};

const char* SeverityName(Severity severity) {
  return severity == Severity::kError ? "error" : "warning";
}

// Windows-1252 for the bytes 0x80 to 0x9F; the others of the upper half are Latin-1. The
// checker's texts come from files in the ANSI code page, which is 1252 on the workstations
// this program is made for.
constexpr unsigned short kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

void AppendJsonString(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
      out += escaped;
    } else if (b < 0x80) {
      out += c;
    } else {
      const unsigned cp = b < 0xA0 ? kCp1252High[b - 0x80] : b;
      if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
      } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      }
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  out += '"';
}

}  // namespace

const std::vector<FindingKindInfo>& FindingKinds() { return kKinds; }

const FindingKindInfo& InfoOf(FindingKind kind) {
  for (const FindingKindInfo& info : kKinds) {
    if (info.kind == kind) return info;
  }
  return kKinds.front();  // every kind has a row; not reached
}

int ExitCodeOf(const std::vector<Finding>& findings) {
  int code = 0;
  for (const Finding& f : findings) code = std::max(code, f.severity() == Severity::kError ? 2 : 1);
  return code;
}

void SortFindings(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return std::tie(a.file, a.line) < std::tie(b.file, b.line);
  });
}

std::string FormatText(const Finding& f) {
  std::string out =
      f.file + ":" + std::to_string(f.line) + ": " + SeverityName(f.severity()) + ": ";
  if (!f.section.empty()) out += "[" + f.section + "] ";
  if (!f.key.empty()) out += f.key + ": ";
  out += f.runDoes;
  if (!f.meant.empty()) out += " Probably meant: " + f.meant;
  out += " (" + std::string(InfoOf(f.kind).id) + ")";
  return out;
}

std::string FormatJson(const std::vector<Finding>& findings) {
  std::string out = "{\"findings\":[";
  int errors = 0;
  int warnings = 0;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const Finding& f = findings[i];
    (f.severity() == Severity::kError ? errors : warnings)++;
    if (i > 0) out += ',';
    out += "\n  {\"severity\":";
    AppendJsonString(out, SeverityName(f.severity()));
    out += ",\"kind\":";
    AppendJsonString(out, InfoOf(f.kind).id);
    out += ",\"file\":";
    AppendJsonString(out, f.file);
    out += ",\"line\":" + std::to_string(f.line) + ",\"section\":";
    AppendJsonString(out, f.section);
    out += ",\"key\":";
    AppendJsonString(out, f.key);
    out += ",\"run\":";
    AppendJsonString(out, f.runDoes);
    out += ",\"meant\":";
    AppendJsonString(out, f.meant);
    out += '}';
  }
  out += findings.empty() ? "]" : "\n]";
  out +=
      ",\"errors\":" + std::to_string(errors) + ",\"warnings\":" + std::to_string(warnings) + "}\n";
  return out;
}

}  // namespace zarn::check

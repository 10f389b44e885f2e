#include "check/folder_check.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <variant>

#include "check/image_signature.h"
#include "check/profile_file.h"
#include "check/signing.h"
#include "platform/win32api.h"
#include "report/log_records.h"
#include "settings/ansi_text.h"
#include "settings/placeholders.h"
#include "settings/profile.h"
#include "trust/manifest.h"
#include "ui/language_texts.h"
#include "update/action_lists.h"
#include "update/records.h"

namespace zarn::check {
namespace {

const char* const kUpdate = "Update";

// Texts an admin writes for "off" on purpose; any other text that reads off was meant as on.
const char* const kOffWords[] = {"0", "false", "off", "no", "n", "nein", "aus", "falsch"};
// Texts an admin writes for "no shutdown" on purpose.
const char* const kNoShutdownWords[] = {"none",  "nothing", "no",   "0",     "1",     "off",
                                        "false", "nein",    "kein", "keine", "nichts"};

template <std::size_t N>
bool IsOneOf(const std::string& lower, const char* const (&words)[N]) {
  return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return lower == w; });
}

struct Listed {
  std::string name;
  bool isFolder = false;
};

// The names in a folder as the system lists them.
std::vector<Listed> ListFolder(const std::string& folder) {
  std::vector<Listed> names;
  WIN32_FIND_DATAA data;
  const HANDLE find = Api().FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    names.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (Api().FindNextFileA(find, &data));
  Api().FindClose(find);
  return names;
}

// The listed file of that name without regard to case (an exact match first), or nullptr.
const Listed* FindListed(const std::vector<Listed>& listing, const std::string& name) {
  for (const Listed& l : listing) {
    if (l.name == name) return &l;
  }
  const std::string lower = lowerAnsi(name);
  for (const Listed& l : listing) {
    if (lowerAnsi(l.name) == lower) return &l;
  }
  return nullptr;
}

// A log's path for the standard library: "/" works as a separator on both systems.
std::string Opened(const std::string& dir, const std::string& name) { return dir + "/" + name; }

std::string Quote(const std::string& key, const std::string& value) {
  return "`" + key + "=" + value + "`";
}

// The position of a remark that a ";" after a blank starts in a value, or npos. Profile files
// know no remarks after a value: the run reads the remark as part of it.
std::size_t RemarkAt(const std::string& value) {
  for (std::size_t i = 1; i < value.size(); ++i) {
    if (value[i] == ';' && (value[i - 1] == ' ' || value[i - 1] == '\t')) return i;
  }
  return std::string::npos;
}

std::string BeforeRemark(const std::string& value, std::size_t at) {
  std::string head = value.substr(0, at);
  while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.pop_back();
  return head;
}

// Placeholder-like words (%word%) that the run does not replace, in order. In an entry the
// text is lower-cased first, as ExpandPath does; AppPath goes in as written and only the later
// placeholders are replaced in it, so there case counts and %apppath% is not replaced.
std::vector<std::string> UnknownPlaceholders(const std::string& value, bool inAppPath) {
  std::vector<std::string> unknown;
  const std::string text = inAppPath ? value : lowerAnsi(value);
  std::size_t i = text.find('%');
  while (i != std::string::npos) {
    const std::size_t j = text.find('%', i + 1);
    if (j == std::string::npos) break;
    const std::string token = text.substr(i, j - i + 1);
    const std::string inner = token.substr(1, token.size() - 2);
    const bool wordLike =
        !inner.empty() && inner.size() <= 40 && std::all_of(inner.begin(), inner.end(), [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-' || c == '(' || c == ')';
        });
    const bool known = IsPlaceholder(token) && !(inAppPath && token == "%apppath%");
    if (known || wordLike) {
      if (!known) unknown.push_back(token);
      i = text.find('%', j + 1);
    } else {
      i = j;  // the closing sign may open the next placeholder
    }
  }
  return unknown;
}

std::string Joined(const std::vector<std::string>& items, std::size_t most = 5) {
  std::string out;
  for (std::size_t i = 0; i < items.size() && i < most; ++i) out += (i ? ", " : "") + items[i];
  if (items.size() > most) out += ", ... (" + std::to_string(items.size()) + " in all)";
  return out;
}

// The decimal number a list key stands for, as the run writes its keys ("1", "2", ... without
// leading zeros), or 0 for any other name.
std::int32_t EntryNumber(const std::string& name) {
  if (name.empty() || name[0] == '0' || name.size() > 10) return 0;
  std::int32_t n = 0;
  if (name.find_first_not_of("0123456789") != std::string::npos || !ParseNumber(name, n)) return 0;
  return n;
}

// What the empty entries of a list come to, as its operations answer it.
std::string EmptyEntriesCome(EmptyEntry outcome) {
  switch (outcome) {
    case EmptyEntry::kSkipped:
      return " each one skipped";
    case EmptyEntry::kFails:
      return " each one a failed action at every workstation";
  }
  return "";
}

int EditDistance(const std::string& a, const std::string& b) {
  std::vector<int> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// One file's findings under construction.
class Checker {
 public:
  Checker(std::vector<Finding>* findings, const ProfileFile& file, std::string shown)
      : findings_(findings), file_(file), shown_(std::move(shown)) {}

  void Add(FindingKind kind, int line, const std::string& section, const std::string& key,
           const std::string& runDoes, const std::string& meant) {
    findings_->push_back({kind, shown_, line, section, key, runDoes, meant});
  }

  // A line for a finding about a key: its own line, else its section's, else the first.
  int LineFor(const std::string& section, const std::string& key) const {
    if (const int line = file_.LineOf(section, key)) return line;
    if (const int line = file_.SectionLine(section)) return line;
    return 1;
  }

  // The mark, repeated sections and repeated keys: the first of a name wins.
  void CheckStructure() {
    if (file_.HasUtf8Mark()) {
      const ProfileLine* first = file_.Lines().empty() ? nullptr : &file_.Lines().front();
      const bool hidesSection = first != nullptr && first->number == 1 && !first->isSection &&
                                first->name.find('[') != std::string::npos;
      Add(FindingKind::kByteOrderMark, 1, "", "",
          hidesSection ? "The file starts with a UTF-8 byte-order mark: Windows reads it as part "
                         "of the first line, so it does not see the section on line 1 and "
                         "every key in it reads as missing."
                       : "The file starts with a UTF-8 byte-order mark: Windows reads it as part "
                         "of the first line, so a section written there is not seen.",
          "save the file as ANSI (Windows-1252) without a byte-order mark");
    }
    std::vector<const ProfileLine*> sections;
    std::vector<const ProfileLine*> keys;  // of the section at hand
    for (const ProfileLine& line : file_.Lines()) {
      if (line.isSection) {
        keys.clear();
        const auto first = std::find_if(sections.begin(), sections.end(), [&](const auto* s) {
          return SameProfileName(s->name, line.name);
        });
        if (first != sections.end() && !line.name.empty()) {
          Add(FindingKind::kRepeatedSection, line.number, line.name, "",
              "A second [" + line.name + "] section: the run reads only the first one (line " +
                  std::to_string((*first)->number) + "); nothing in this one is ever read.",
              "one [" + line.name + "] section: move these keys into the first one");
        }
        sections.push_back(&line);
        continue;
      }
      if (line.shadowed || line.name.empty() || line.name[0] == ';' || line.section.empty()) {
        continue;
      }
      const auto first = std::find_if(keys.begin(), keys.end(), [&](const auto* k) {
        return SameProfileName(k->name, line.name);
      });
      if (first != keys.end()) {
        Add(FindingKind::kRepeatedKey, line.number, line.section, line.name,
            "A repeated key: the run reads only the first " + line.name + " (line " +
                std::to_string((*first)->number) + "); a change made here does nothing.",
            "one " + line.name + " line: remove one of the two");
        continue;
      }
      keys.push_back(&line);
    }
  }

 protected:
  std::vector<Finding>* findings_;
  const ProfileFile& file_;
  std::string shown_;
};

class DescriptorChecker : public Checker {
 public:
  DescriptorChecker(std::vector<Finding>* findings, const ProfileFile& file, std::string shown,
                    std::string folder, std::vector<Listed> listing)
      : Checker(findings, file, std::move(shown)),
        folder_(std::move(folder)),
        listing_(std::move(listing)) {}

  void Run() {
    CheckStructure();
    CheckUnknownKeys();
    for (const UpdateKeyKind& k : UpdateKeyKinds()) CheckUpdateKey(k);
    for (const ActionListKind& list : ActionListKinds()) CheckList(list);
  }

  // The version the descriptor offers, or 0 when it offers none a workstation would install.
  std::int32_t UpdateVersion() const {
    std::int32_t v = 0;
    return ParseNumber(file_.Value(kUpdate, "UpdateVersion"), v) ? v : 0;
  }
  int UpdateVersionLine() const { return LineFor(kUpdate, "UpdateVersion"); }

 private:
  void CheckUnknownKeys() {
    const std::vector<UpdateKeyKind> known = UpdateKeyKinds();
    for (const ProfileLine& line : file_.Lines()) {
      if (line.isSection || line.shadowed || !line.hasValue || line.name.empty() ||
          line.name[0] == ';' || !SameProfileName(line.section, kUpdate)) {
        continue;
      }
      std::string nearest;
      int best = 4;  // a suggestion only for a near miss
      bool isKnown = false;
      for (const UpdateKeyKind& k : known) {
        isKnown = isKnown || SameProfileName(k.key, line.name);
        const int d = EditDistance(lowerAnsi(k.key), lowerAnsi(line.name));
        if (d < best) {
          best = d;
          nearest = k.key;
        }
      }
      if (isKnown) continue;
      Add(FindingKind::kUnknownKey, line.number, line.section, line.name,
          "The run knows no key " + line.name + " in [Update] and never reads it.",
          nearest.empty() ? "one of the keys of [Update], or remove the line"
                          : nearest + " (written that way)");
    }
  }

  // A remark after the value; true when one was found (the line then has its finding).
  bool CheckRemark(const std::string& section, const std::string& key, const std::string& value,
                   const std::string& consequence) {
    const std::size_t at = RemarkAt(value);
    if (at == std::string::npos) return false;
    Add(FindingKind::kRemarkInValue, LineFor(section, key), section, key,
        "Profile files have no remarks after a value: the run reads the whole text " +
            Quote(key, value) + consequence,
        Quote(key, BeforeRemark(value, at)) + ", with the remark on a line of its own");
    return true;
  }

  void CheckUpdateKey(const UpdateKeyKind& k) {
    const std::string raw = file_.Value(kUpdate, k.key);
    const int line = LineFor(kUpdate, k.key);
    const UpdateValue value = InterpretUpdateValue(k.key, k.kind, raw);
    const std::string key = k.key;
    const std::string lower = lowerAnsi(raw);
    switch (k.kind) {
      case kValueSwitch: {
        const bool on = std::get<bool>(value);
        if (CheckRemark(kUpdate, key, raw, on ? "." : ", which is off.")) return;
        if (!raw.empty() && !on && !IsOneOf(lower, kOffWords)) {
          Add(FindingKind::kReadsOff, line, kUpdate, key,
              Quote(key, raw) + " is off: only -1, true and on switch it on.", Quote(key, "true"));
        }
        return;
      }
      case kValueShutdownMode: {
        const bool none = std::get<ShutdownMode>(value) == ShutdownMode::kNone;
        if (CheckRemark(kUpdate, key, raw,
                        none ? ", which asks for no shutdown and no restart." : ".")) {
          return;
        }
        if (!raw.empty() && none && !IsOneOf(lower, kNoShutdownWords)) {
          const bool restart =
              lower.find("boot") != std::string::npos || lower.find("start") != std::string::npos;
          const bool down = lower.find("down") != std::string::npos ||
                            lower.find("power") != std::string::npos ||
                            lower.find("herunter") != std::string::npos;
          Add(FindingKind::kReadsOff, line, kUpdate, key,
              Quote(key, raw) +
                  " asks for nothing: only reboot and shutdown restart or shut the computer "
                  "down.",
              restart ? Quote(key, "reboot")
              : down  ? Quote(key, "shutdown")
                      : Quote(key, "reboot") + " or " + Quote(key, "shutdown"));
        }
        return;
      }
      case kValueNumber: {
        std::int32_t parsed = 0;
        const bool isNumber = !raw.empty() && ParseNumber(raw, parsed);
        const std::int32_t read = std::get<std::int32_t>(value);
        if (CheckRemark(kUpdate, key, raw,
                        isNumber
                            ? "."
                            : ", which is no number and reads as " + std::to_string(read) + ".")) {
          return;
        }
        if (key == "UpdateVersion") {
          CheckUpdateVersion(raw, isNumber, parsed, line);
        } else if (k.number != nullptr && key != "BreakTime") {
          if (!raw.empty() && !isNumber) {
            Add(FindingKind::kCountNotNumber, line, kUpdate, key,
                Quote(key, raw) +
                    " is no whole number: it reads as 0, so no entry of its list "
                    "runs.",
                Quote(key, "N") + " with N the number of entries");
          }
        } else if (!raw.empty() && (!isNumber || read != parsed)) {
          Add(FindingKind::kBreakTimeOutOfRange, line, kUpdate, key,
              isNumber ? Quote(key, raw) + " lies outside 1 to 10000: the run pauses " +
                             std::to_string(read) + " ms instead."
                       : Quote(key, raw) + " is no whole number: the run makes no pause.",
              Quote(key, isNumber ? std::to_string(read) : "400") + " (milliseconds, 1 to 10000)");
        }
        return;
      }
      case kValueText:
      default:
        // A path holds no remark; a message may well hold "; " as prose.
        if (key == "AppPath") {
          if (CheckRemark(kUpdate, key, raw, ", remark included, as the folder.")) return;
          const std::vector<std::string> unknown = UnknownPlaceholders(raw, true);
          if (!unknown.empty()) {
            Add(FindingKind::kUnknownPlaceholder, line, kUpdate, key,
                "The run leaves " + Joined(unknown) +
                    " in AppPath as text: there only the lower-case placeholders after "
                    "%apppath% are replaced.",
                "the folder written out, or a placeholder in lower case");
          }
        }
        return;
    }
  }

  void CheckUpdateVersion(const std::string& raw, bool isNumber, std::int32_t parsed, int line) {
    std::string problem;
    if (raw.empty()) {
      problem = file_.LineOf(kUpdate, "UpdateVersion") == 0
                    ? "UpdateVersion is missing: it reads as 0"
                    : "UpdateVersion is empty: it reads as 0";
    } else if (!isNumber) {
      problem = Quote("UpdateVersion", raw) + " is no whole number: it reads as 0";
    } else if (parsed <= 0) {
      problem = Quote("UpdateVersion", raw) + " is not above 0";
    }
    if (problem.empty()) return;
    Add(FindingKind::kNoUpdateVersion, line, kUpdate, "UpdateVersion",
        problem + ", and no workstation installs an update that is not above its version.",
        Quote("UpdateVersion", "N") + " with N above the version the workstations have");
  }

  void CheckList(const ActionListKind& list) {
    std::string countKey;
    for (const UpdateKeyKind& k : UpdateKeyKinds()) {
      if (k.number == list.count) countKey = k.key;
    }
    const std::string section = list.section;
    const std::string countRaw = file_.Value(kUpdate, countKey);
    const std::int32_t count =
        std::get<std::int32_t>(InterpretUpdateValue(countKey, kValueNumber, countRaw));
    const int countLine = LineFor(kUpdate, countKey);
    const int sectionLine = file_.SectionLine(section);

    // The entries the run reads (1 to count) that hold something, and the keys it never reads.
    std::set<std::int32_t> filled;
    std::vector<std::string> unread;
    int firstUnreadLine = 0;
    std::string firstUnreadKey;
    std::set<std::string> seen;
    for (const ProfileLine& line : file_.Lines()) {
      if (line.isSection || line.shadowed || line.name.empty() || line.name[0] == ';' ||
          !SameProfileName(line.section, section) || line.number < sectionLine) {
        continue;
      }
      if (!seen.insert(lowerAnsi(line.name)).second) continue;  // a repeat: its own finding
      const std::int32_t j = EntryNumber(line.name);
      if (j < 1 || j > count) {
        if (unread.empty()) {
          firstUnreadLine = line.number;
          firstUnreadKey = line.name;
        }
        unread.push_back(line.name);
        continue;
      }
      const std::string value = file_.Value(section, line.name);
      if (value.empty()) continue;
      filled.insert(j);
      CheckEntry(list, section, line.name, value, line.number);
    }

    if (!unread.empty()) {
      Add(FindingKind::kEntriesNotRead, firstUnreadLine, section, firstUnreadKey,
          "The run reads the keys 1 to " + std::to_string(std::max(count, 0)) + " of [" + section +
              "] (" + countKey + "=" + (countRaw.empty() ? "0" : countRaw) + "); it never reads " +
              Joined(unread) + ".",
          Quote(countKey, std::to_string(static_cast<long long>(std::max(count, 0)) +
                                         static_cast<long long>(unread.size()))) +
              " with the entries numbered 1, 2, ... without gaps");
    }
    if (count <= 0) return;
    const std::int64_t missing =
        static_cast<std::int64_t>(count) - static_cast<std::int64_t>(filled.size());
    const std::string what = EmptyEntriesCome(list.emptyEntry);
    if (count > kAbsurdCount) {
      Add(FindingKind::kCountAbsurd, countLine, kUpdate, countKey,
          Quote(countKey, countRaw) + ": the run works through " + std::to_string(count) +
              " entries at every logon, " + std::to_string(missing) + " of them empty," + what +
              ".",
          Quote(countKey, std::to_string(filled.size())));
    } else if (missing > 0) {
      std::vector<std::string> empty;
      for (std::int32_t j = 1; j <= count && empty.size() < 6; ++j) {
        if (filled.count(j) == 0) empty.push_back(std::to_string(j));
      }
      Add(FindingKind::kCountAboveEntries, countLine, kUpdate, countKey,
          Quote(countKey, countRaw) + " but [" + section + "] fills only " +
              std::to_string(filled.size()) + " of the entries 1 to " + std::to_string(count) +
              ": the run reads the empty ones too (" + Joined(empty) + ")," + what + ".",
          Quote(countKey, std::to_string(filled.size())) + ", or the missing entries added");
    }
  }

  void CheckEntry(const ActionListKind& list, const std::string& section, const std::string& key,
                  const std::string& value, int line) {
    if (CheckRemark(section, key, value,
                    list.copiesFromFolder ? ", so the file it names is `" + FileNameOf(value) + "`."
                                          : ", remark included, as the path.")) {
      return;
    }
    if (list.expandsPlaceholders) {
      const std::vector<std::string> unknown = UnknownPlaceholders(value, false);
      if (!unknown.empty()) {
        Add(FindingKind::kUnknownPlaceholder, line, section, key,
            "The run knows no placeholder " + Joined(unknown) +
                " and leaves it in the path as text.",
            "a known placeholder such as %apppath%, %windir%, %sysdir%, %programfiles%");
        return;
      }
      if (!appPathReported_ && lowerAnsi(value).find("%apppath%") != std::string::npos &&
          file_.Value(kUpdate, "AppPath").empty()) {
        appPathReported_ = true;
        Add(FindingKind::kAppPathMissing, line, section, key,
            "AppPath is missing in [Update]: the run replaces %apppath% by nothing, so the "
            "path becomes `" +
                ReplaceAll(lowerAnsi(value), "%apppath%", "") + "`.",
            "`AppPath=` the program's folder in [Update]");
        return;
      }
    }
    if (!list.copiesFromFolder) return;
    const std::string name = FileNameOf(value);
    const Listed* found = name.empty() ? nullptr : FindListed(listing_, name);
    if (found == nullptr || found->isFolder) {
      Add(FindingKind::kMissingFile, line, section, key,
          name.empty() ? "The entry names no file (it ends in a backslash): the copy fails at "
                         "every workstation."
          : found == nullptr
              ? "There is no file " + name +
                    " in the update folder: the copy fails at every "
                    "workstation."
              : name + " in the update folder is a folder: the copy fails at every workstation.",
          name.empty() ? "the file's name after the last backslash"
                       : name + " put into the update folder, or the entry's name corrected");
    } else if (found->name != name) {
      Add(FindingKind::kNameCase, line, section, key,
          "The update folder holds " + found->name + ", not " + name +
              ": the copy works on Windows shares, but fails where names are case-sensitive.",
          "the name written as the file is named: " + found->name);
    }
    if (found != nullptr && !found->isFolder) CheckSignature(found->name, section, key, line);
  }

  // A program file without any Authenticode signature: where application control is on
  // (AppLocker, WDAC, Smart App Control), the workstations refuse to start or load it.
  void CheckSignature(const std::string& name, const std::string& section, const std::string& key,
                      int line) {
    if (!IsProgramFileName(name)) return;
    const ImageSignature signature = ImageSignatureOfFile(Opened(folder_, name));
    if (signature != ImageSignature::kNone && signature != ImageSignature::kUnreadable) return;
    Add(FindingKind::kUnsignedProgram, line, section, key,
        name +
            (signature == ImageSignature::kNone
                 ? " carries no Authenticode signature"
                 : "'s signature table cannot be read (no Authenticode signature)") +
            ": where application control (AppLocker, WDAC, Smart App Control) is on, the "
            "workstations copy it but refuse to start or load it.",
        name +
            " signed with the organisation's code-signing certificate (signtool sign, or "
            "scripts/sign-exes.sh)");
  }

  std::string folder_;
  std::vector<Listed> listing_;
  bool appPathReported_ = false;
};

struct ReportedVersion {
  std::int32_t version = 0;
  std::string file;
  std::int64_t line = 0;
};

// Versions from here up are not believed from a log: nothing could be offered above them, and no
// numbering an admin uses comes near (yyyymmddnn stays below 2 100 000 000). A forged line at the
// top of the range would otherwise ask for an UpdateVersion the run cannot read.
constexpr std::int32_t kTopOfRange = 2147483647 - 1000000;

// The highest server version the logs report: the version each of those workstations wrote
// back as its own, whatever the result of the line.
class HighestVersion : public report::RecordSink {
 public:
  explicit HighestVersion(ReportedVersion* best) : best_(best) {}
  void SetFile(const std::string& shown) { file_ = shown; }
  void OnRecord(const report::LogRecord& record) override {
    if (record.serverVersion < kTopOfRange && record.serverVersion > best_->version) {
      *best_ = {record.serverVersion, file_, record.line};
    }
  }

 private:
  ReportedVersion* best_;
  std::string file_;
};

// The logs are read as the report tool reads them: lines longer than it takes are skipped
// without being held, and a cut line costs that line alone.
ReportedVersion HighestLoggedVersion(const std::string& folder,
                                     const std::vector<Listed>& listing) {
  ReportedVersion best;
  HighestVersion sink(&best);
  for (const char* log : {"LogFile.txt", "ErrorLog.txt"}) {
    const Listed* found = FindListed(listing, log);
    if (found == nullptr || found->isFolder) continue;
    sink.SetFile(Shown(folder, found->name));
    report::FileTally tally;
    report::ReadLogFile(Opened(folder, found->name), sink, tally);
  }
  return best;
}

// Two names of one folder: the same text without regard to case and separators, or the same
// folder on disk.
bool SameFolder(const std::string& a, const std::string& b) {
  auto normal = [](std::string p) {
    std::replace(p.begin(), p.end(), '/', '\\');
    while (p.size() > 1 && p.back() == '\\') p.pop_back();
    return lowerAnsi(p);
  };
  if (normal(a) == normal(b)) return true;
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

bool LoadListed(const std::string& dir, const std::vector<Listed>& listing, const std::string& name,
                ProfileFile* file, std::string* shown) {
  const Listed* found = FindListed(listing, name);
  if (found == nullptr || found->isFolder) return false;
  *shown = Shown(dir, found->name);
  return file->Load(dir + "\\" + found->name);
}

void CheckWindowsDir(const std::string& windowsDir, const std::string& folder,
                     std::int32_t updateVersion, std::vector<Finding>* findings) {
  const std::vector<Listed> listing = ListFolder(windowsDir);
  struct Client {
    ProfileFile file;
    std::string shown;
    bool ofFolder = false;
  };
  std::vector<Client> clients;
  for (const std::string& name : ListVersionFiles(windowsDir)) {
    Client c;
    if (!LoadListed(windowsDir, listing, name, &c.file, &c.shown)) continue;
    c.ofFolder = SameFolder(c.file.Value(kUpdate, "Serverpath"), folder);
    Checker(findings, c.file, c.shown).CheckStructure();
    clients.push_back(std::move(c));
  }
  // The languages of the clients of this folder; when no version file names the folder, those
  // of every version file, since its language files serve them all.
  const bool anyOfFolder =
      std::any_of(clients.begin(), clients.end(), [](const Client& c) { return c.ofFolder; });
  std::set<std::string> checkedFiles;
  for (const Client& c : clients) {
    if (anyOfFolder && !c.ofFolder) continue;
    Checker checker(findings, c.file, c.shown);
    std::int32_t installed = 0;
    // The run takes an unreadable version for 0, as it does here.
    if (!ParseNumber(c.file.Value(kUpdate, "Clientversion"), installed)) installed = 0;
    if (c.ofFolder && updateVersion > 0 && installed >= updateVersion) {
      // Nothing the run reads is above the largest version: then only a lower Clientversion helps.
      const bool atTop = installed == 2147483647;
      checker.Add(FindingKind::kNoUpdateVersion, checker.LineFor(kUpdate, "Clientversion"), kUpdate,
                  "Clientversion",
                  "This workstation has version " + std::to_string(installed) +
                      " already: the update (UpdateVersion=" + std::to_string(updateVersion) +
                      ") is not above it and is never installed here.",
                  atTop
                      ? "a lower Clientversion in this version file: no UpdateVersion can be "
                        "above 2147483647"
                      : "`UpdateVersion=" + std::to_string(static_cast<long long>(installed) + 1) +
                            "` in Update.ini");
    }
    std::string language = c.file.Value(kUpdate, "Language");
    if (language.find_first_not_of(' ') == std::string::npos) language = "DE";
    const std::string own = "ZarnLanguage_" + upperAnsi(language) + ".ini";
    const std::string used = FileNameOf(LanguageFileFor(windowsDir, language));
    const Listed* usedFile = FindListed(listing, used);
    const bool usedMissing = usedFile == nullptr || usedFile->isFolder;
    if (!SameProfileName(used, own) || usedMissing) {
      checker.Add(FindingKind::kLanguageFileMissing, checker.LineFor(kUpdate, "Language"), kUpdate,
                  "Language",
                  usedMissing ? "There is no " + used + " in " + windowsDir +
                                    ": every text of the progress window is empty."
                              : "There is no " + own + " in " + windowsDir +
                                    ": the run shows the German texts of " + used + ".",
                  usedMissing ? used + " with its [Values]" : own + " with its [Values]");
    }
    if (usedMissing || !checkedFiles.insert(lowerAnsi(used)).second) continue;
    ProfileFile texts;
    std::string shown;
    if (!LoadListed(windowsDir, listing, used, &texts, &shown)) continue;
    Checker textChecker(findings, texts, shown);
    textChecker.CheckStructure();
    for (const std::string& key : LanguageTextKeys()) {
      if (!texts.Value("Values", key).empty()) continue;
      textChecker.Add(FindingKind::kLanguageTextMissing, textChecker.LineFor("Values", key),
                      "Values", key,
                      "The text " + key +
                          " is missing or empty: the progress window shows "
                          "nothing in its place.",
                      key + "= the text, in [Values]");
    }
  }
}

}  // namespace

std::string Shown(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  const char last = dir.back();
  if (last == '/' || last == '\\') return dir + name;
  const bool backslashes =
      dir.find('\\') != std::string::npos && dir.find('/') == std::string::npos;
  return dir + (backslashes ? "\\" : "/") + name;
}

bool CheckFolder(const CheckRequest& request, std::vector<Finding>* findings,
                 std::string* problem) {
  const std::vector<Listed> listing = ListFolder(request.folder);
  ProfileFile descriptor;
  std::string shown;
  if (!LoadListed(request.folder, listing, "Update.ini", &descriptor, &shown)) {
    *problem = "no Update.ini in " + request.folder;
    return false;
  }
  if (!request.windowsDir.empty()) {
    WIN32_FIND_DATAA data;
    const HANDLE find = Api().FindFirstFileA(request.windowsDir.c_str(), &data);
    const bool isFolder =
        find != INVALID_HANDLE_VALUE && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (find != INVALID_HANDLE_VALUE) Api().FindClose(find);
    if (!isFolder) {
      *problem = request.windowsDir + " is no folder";
      return false;
    }
  }
  DescriptorChecker checker(findings, descriptor, shown, request.folder, listing);
  checker.Run();
  const std::int32_t offered = checker.UpdateVersion();
  const ReportedVersion logged = HighestLoggedVersion(request.folder, listing);
  if (offered > 0 && logged.version >= offered) {
    checker.Add(
        FindingKind::kNoUpdateVersion, checker.UpdateVersionLine(), kUpdate, "UpdateVersion",
        "Workstations report version " + std::to_string(logged.version) + " in " + logged.file +
            " (line " + std::to_string(logged.line) +
            "): if so, they have it already, and an update that is not above it is never "
            "installed there. The logs are written by the workstations: a hint only.",
        "`UpdateVersion=" + std::to_string(static_cast<long long>(logged.version) + 1) + "`");
  }
  if (!request.windowsDir.empty()) {
    CheckWindowsDir(request.windowsDir, request.folder, offered, findings);
  }
  // A folder with a list of hashes, or checked against a key, gets what a workstation checks.
  if (FindListed(listing, kManifestName) != nullptr || !request.publicKey.empty()) {
    bool verified = false;
    CheckSignedFiles(request.folder, request.folder, descriptor, request.publicKey, findings,
                     &verified);
    if (request.signatureVerified != nullptr) *request.signatureVerified = verified;
  }
  SortFindings(*findings);
  return true;
}

}  // namespace zarn::check

// Fuzz target of reading a whole update descriptor as a run does. The input is the Update.ini of
// one client's update folder; a version file in a temporary Windows directory points at it. The
// target finds the client (FindClients, which reads the [Update] keys through ReadUpdateInfo)
// and then reads the entries of every list section (the run's own list table) and works out
// their names and targets, as the action lists do, without carrying any action out. What must hold:
// the client is found with its version file's values, every record field is within its kind's
// range, every read is at most 299 characters and trimmed of blanks, and each kind agrees with the
// raw text it came from. The run takes its values from a snapshot of the file (one read); the
// snapshot must answer every name the file holds, and every name the run asks for, as the profile
// call over the engine answers it. The checker then checks the same folder: it ends, and every
// finding names a line of the file, a kind, what the run does and what was meant.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "check/findings.h"
#include "check/folder_check.h"
#include "settings/ansi_text.h"
#include "settings/placeholders.h"
#include "settings/profile.h"
#include "settings/profile_snapshot.h"
#include "update/action_lists.h"
#include "update/records.h"
#include "update/run.h"

using zarn::fuzz::Fail;

namespace {

// Enough entries to walk every list of a realistic descriptor; a count of two billion must not
// turn one input into minutes.
constexpr std::int32_t kMaxEntriesPerList = 8;
// The section and key names of the file compared besides those the run asks for: every pair is
// one profile call per input.
constexpr std::size_t kFileSectionsAsked = 10;
constexpr std::size_t kFileKeysAsked = 39;

std::string WindowsDir() { return zarn::fuzz::TempDir() + "/windows"; }
std::string ServerDir() { return zarn::fuzz::TempDir() + "/server"; }

bool Setup() {
  const std::string windir = WindowsDir();
  const std::string server = ServerDir();
  if (::mkdir(windir.c_str(), 0755) != 0 || ::mkdir(server.c_str(), 0755) != 0) return false;
  const std::string version =
      "[Update]\r\nServerpath=" + server + "\r\nClientversion=7\r\nLanguage=DE\r\n";
  if (!zarn::fuzz::WriteWholeFile(windir + "/ZarnVersionFuzz.ini",
                                  reinterpret_cast<const std::uint8_t*>(version.data()),
                                  version.size())) {
    return false;
  }
  // The Windows directory of the host build; the placeholders read these as well.
  return ::setenv("WINDIR", windir.c_str(), 1) == 0 && ::setenv("SYSTEMDRIVE", "C:", 1) == 0 &&
         ::setenv("PROGRAMFILES", "C:\\Programme", 1) == 0;
}

void CheckRead(const std::string& value, const std::string& where) {
  if (value.size() > 299) Fail("a read is longer than 299 characters", where);
  if (!value.empty() && (value.front() == ' ' || value.back() == ' ')) {
    Fail("a read is not trimmed of blanks", where);
  }
}

void CheckSwitch(bool flag, const std::string& raw, const char* key) {
  const std::string lower = zarn::lowerAnsi(raw);
  const bool on = lower == "-1" || lower == "true" || lower == "on";
  if (flag != on) {
    Fail("a switch disagrees with its text", std::string(key) + "=" + raw);
  }
}

// The lines of the text as the profile engine counts them: CR LF, LF and a lone CR end a line.
int LineCount(const std::string& text) {
  int lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++lines;
    }
  }
  return lines + 1;
}

void CheckFindings(const std::string& folder, const std::string& bytes) {
  std::vector<zarn::check::Finding> findings;
  std::string problem;
  zarn::check::CheckRequest request;
  request.folder = folder;
  if (!zarn::check::CheckFolder(request, &findings, &problem)) {
    Fail("the checker cannot check the folder", problem);
  }
  // A UTF-16 file has half as many bytes per character: its lines are counted in bytes too,
  // which is never fewer.
  const int lines = LineCount(bytes);
  for (const zarn::check::Finding& f : findings) {
    const std::string text = zarn::check::FormatText(f);
    if (f.line < 1 || f.line > lines) Fail("a finding without a line of the file", text);
    if (f.runDoes.empty() || f.meant.empty()) Fail("a finding that says nothing", text);
    if (zarn::check::FormatJson({f}).empty()) Fail("a finding without its JSON", text);
  }
}

// The snapshot against the profile call over the engine: for the [Update] keys and the first list
// entries, and for the section and key names the file's lines hold (a bounded number).
void CheckSnapshotAgreesWithEngine(const std::string& file) {
  const zarn::ProfileSnapshot snapshot = zarn::ProfileSnapshot::Read(file);
  if (!snapshot.Found()) Fail("the snapshot does not find the descriptor", file);
  // The sections and keys the run asks for, from its own tables.
  std::vector<std::string> sections = {"Update"};
  for (const zarn::ActionListKind& list : zarn::ActionListKinds()) sections.push_back(list.section);
  std::vector<std::string> keys = {"1", "2"};
  for (const zarn::UpdateKeyKind& k : zarn::UpdateKeyKinds()) keys.push_back(k.key);
  // And a bounded number of the file's own names besides.
  const std::size_t sectionsAsked = sections.size() + kFileSectionsAsked;
  const std::size_t keysAsked = keys.size() + kFileKeysAsked;
  const zarn::profile::Document& doc = snapshot.Document();
  for (const zarn::profile::Line& line : doc.Lines()) {
    const std::string name(doc.NameOf(line));
    // A NUL cannot cross the call; the snapshot of a UTF-16 file holds UTF-8 names.
    if (name.empty() || name.find('\0') != std::string::npos || snapshot.IsUtf16()) continue;
    if (line.kind == zarn::profile::Line::kSection && sections.size() < sectionsAsked)
      sections.push_back(name);
    if (line.kind == zarn::profile::Line::kKey && keys.size() < keysAsked) keys.push_back(name);
  }
  for (const std::string& section : sections) {
    for (const std::string& key : keys) {
      const std::string fromSnapshot = snapshot.Get(section, key);
      const std::string fromCall = zarn::ReadIniString(file, section, key);
      if (fromSnapshot != fromCall) {
        Fail("the snapshot and the profile call disagree", "[" + section + "] " + key +
                                                               ": snapshot [" + fromSnapshot +
                                                               "], call [" + fromCall + "]");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!Setup()) Fail("cannot set up the temporary Windows directory", zarn::fuzz::TempDir());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string descriptor = ServerDir() + "/Update.ini";
  if (!zarn::fuzz::WriteWholeFile(descriptor, data, size)) Fail("cannot write", descriptor);
  CheckSnapshotAgreesWithEngine(descriptor);

  const zarn::ClientRecords found = zarn::FindClients();
  if (found.Count() != 1 || found.updates.size() != 1 || found.versionFileNames.size() != 1) {
    Fail("the one version file is not found as one client", std::to_string(found.Count()));
  }
  const zarn::ClientInfo& client = found.clients[0];
  if (client.ServerPath != ServerDir() || client.ClientVersion != 7 || client.Language != "DE") {
    Fail("the version file's values do not arrive", client.ServerPath);
  }
  const zarn::UpdateInfo& u = found.updates[0];
  const std::string& folder = client.ServerPath;
  auto raw = [&](const char* key) {
    return zarn::ReadIniString(folder + "\\Update.ini", "Update", key);
  };

  CheckRead(u.AppPath, "AppPath");
  CheckRead(u.EndUpdateMessage, "EndUpdateMessage");
  if (u.AppPath != raw("AppPath") || u.EndUpdateMessage != raw("EndUpdateMessage")) {
    Fail("a text field is not the text read", u.AppPath);
  }
  const std::string shutdown = zarn::lowerAnsi(raw("ShutDown"));
  const zarn::ShutdownMode mode = shutdown == "reboot"     ? zarn::ShutdownMode::kRestart
                                  : shutdown == "shutdown" ? zarn::ShutdownMode::kShutDown
                                                           : zarn::ShutdownMode::kNone;
  if (u.ShutDown != mode) Fail("ShutDown disagrees with its text", shutdown);
  const std::string breakRaw = raw("BreakTime");
  std::int32_t parsed = 0;
  const bool breakIsNumber = !breakRaw.empty() && zarn::ParseNumber(breakRaw, parsed);
  if (breakIsNumber ? (u.BreakTime < 1 || u.BreakTime > 10000) : u.BreakTime != 0) {
    Fail("BreakTime out of its limits", breakRaw + " -> " + std::to_string(u.BreakTime));
  }
  CheckSwitch(u.ShowProgressBar, raw("ShowProgressBar"), "ShowProgressBar");
  CheckSwitch(u.WriteLogfile, raw("WriteLogfile"), "WriteLogfile");
  CheckSwitch(u.WriteErrorLogfile, raw("WriteErrorLogfile"), "WriteErrorLogfile");
  if (u.Index != 0) Fail("the record's index is wrong", std::to_string(u.Index));

  // The pending test and the sum of the first pass, as Main makes them; the sum is every list's
  // count.
  long long counts = 0;
  for (const zarn::ActionListKind& list : zarn::ActionListKinds()) counts += u.*list.count;
  if (zarn::CountedEntries(u) != counts) {
    Fail("the run's work is not the sum of the list counts", std::to_string(counts));
  }
  const long long total = found.IsPending(0) ? counts : 0;
  if (total > 0 && total <= 0x7FFFFFFF) {
    const std::int32_t step = zarn::ComputeStepSize(static_cast<std::int32_t>(total));
    if (step < 1 || step > 100) Fail("progress step out of range", std::to_string(step));
  }

  // The entries of every list, as the action lists read and resolve them.
  for (const zarn::ActionListKind& list : zarn::ActionListKinds()) {
    const std::int32_t count = u.*list.count;
    for (std::int32_t j = 1; j <= count && j <= kMaxEntriesPerList; ++j) {
      const std::string entry =
          zarn::ReadIniString(folder + "\\Update.ini", list.section, std::to_string(j));
      CheckRead(entry, list.section);
      const std::string name = zarn::FileNameOf(entry);
      if (name.find('\\') != std::string::npos ||
          entry.compare(entry.size() - name.size(), name.size(), name) != 0) {
        Fail("a file name is not the entry's last component", entry);
      }
      if (list.expandsPlaceholders) {
        const std::string target = zarn::ExpandPath(entry, u.AppPath);
        if (zarn::lowerAnsi(target) != target) Fail("an expanded target is not lower case", target);
      }
    }
  }

  CheckFindings(folder, std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}

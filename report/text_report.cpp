// The console summary: per folder the state of its two logs, the newest version, how many
// computers stand at each version, and one line per computer with its failed actions below.
// Every text taken from a log or the command line goes out through console_text.h.
#include <algorithm>
#include <string>
#include <vector>

#include "report/console_text.h"
#include "report/report_output.h"

namespace zarn::report {
namespace {

std::string Plural(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void FileLine(std::string& out, const char* name, const FileTally& t) {
  out += "  ";
  out += name;
  out += ": ";
  if (!t.found) {
    out += "not found\n";
    return;
  }
  out += Plural(t.records, "record", "records");
  if (t.repaired > 0) out += " (" + std::to_string(t.repaired) + " read with a repair)";
  if (t.headers > 1) out += ", " + Plural(t.headers - 1, "extra header line", "extra header lines");
  if (t.unreadable > 0) out += ", " + Plural(t.unreadable, "unreadable line", "unreadable lines");
  if (t.beforeSince > 0) out += ", " + std::to_string(t.beforeSince) + " before the period";
  if (!t.readable) out += ", could not be read to its end";
  out += "\n";
  for (const LineProblem& p : t.problems) {
    out += "      line " + std::to_string(p.line) + ": " + p.reason + ": " +
           AnsiToConsole(p.excerpt) + "\n";
  }
  if (t.unreadable > static_cast<std::int64_t>(t.problems.size())) {
    out += "      ...\n";
  }
}

void Cell(std::string& out, const std::string& text, std::size_t width) {
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
  out += "  ";
}

}  // namespace

std::string TextReport(const FleetReport& report) {
  std::string out;
  if (report.since) out += "Period: since " + FormatTime(*report.since) + "\n\n";
  for (const FolderSummary& f : report.folders) {
    out += "Update folder " + NativeToConsole(f.folder) + "\n";
    FileLine(out, "LogFile.txt", f.activity);
    FileLine(out, "ErrorLog.txt", f.errors);
    if (!f.anyRecord) {
      out += "  no records\n\n";
      continue;
    }
    out += "  newest UpdateVersion: " + std::to_string(f.newestVersion) + "\n";
    out += "  computers: " + std::to_string(f.computers.size());
    std::string sep = " (";
    for (const VersionCount& v : f.versions) {
      out += sep + "on " + std::to_string(v.version) + ": " + std::to_string(v.computers);
      sep = ", ";
    }
    out += ")\n\n";

    std::vector<std::vector<std::string>> rows = {
        {"Computer", "Version", "From", "Last run", "User", "Failed"}};
    for (const ComputerSummary& c : f.computers) {
      rows.push_back({AnsiToConsole(c.computer), std::to_string(c.version),
                      std::to_string(c.fromVersion), FormatTime(c.runEnd), AnsiToConsole(c.user),
                      std::to_string(c.failures.size())});
    }
    std::vector<std::size_t> widths(rows[0].size(), 0);
    for (const auto& row : rows) {
      for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
      out += "  ";
      for (std::size_t i = 0; i < rows[r].size(); ++i) Cell(out, rows[r][i], widths[i]);
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out += r > 0 && f.computers[r - 1].version < f.newestVersion ? "   <- behind\n" : "\n";
      if (r == 0) continue;
      for (const Failure& x : f.computers[r - 1].failures) {
        out += "      failed: " + AnsiToConsole(x.action) + " " + AnsiToConsole(x.target) + " (" +
               AnsiToConsole(x.description) + ")\n";
      }
    }
    if (!f.failureGroups.empty()) {
      out += "\n  failed actions of the newest runs, by action and target:\n";
      for (const FailureGroup& g : f.failureGroups) {
        out += "    " + AnsiToConsole(g.action) + " " + AnsiToConsole(g.target) + ": " +
               Plural(static_cast<std::int64_t>(g.computers.size()), "computer", "computers") +
               " (";
        for (std::size_t i = 0; i < g.computers.size(); ++i) {
          out += (i > 0 ? ", " : "") + AnsiToConsole(g.computers[i]);
        }
        out += ")\n";
      }
    }
    out += "\n";
  }
  return out;
}

}  // namespace zarn::report

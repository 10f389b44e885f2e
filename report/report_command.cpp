#include "report/report_command.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include "report/report_output.h"

namespace zarn::report {
namespace {

constexpr const char* kUsage =
    "usage: zarnreport [--since DATE] [--html FILE] [--json FILE] FOLDER...\n"
    "  Reads LogFile.txt and ErrorLog.txt of each update folder (shared, read only) and prints\n"
    "  per folder the newest UpdateVersion and per computer the version its newest run\n"
    "  reached, when, by which user, and the actions that failed in that run.\n"
    "  --html FILE   also write one self-contained HTML page with tables and a chart\n"
    "  --json FILE   also write the same data as JSON\n"
    "  --since DATE  only records from DATE on (2005-12-24, 24.12.2005, 12/24/2005,\n"
    "                optionally with a time: 2005-12-24T08:00)\n";

struct Options {
  std::vector<std::string> folders;
  std::string html;
  std::string json;
  std::optional<Seconds> since;
};

// --name VALUE or --name=VALUE.
bool OptionValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                 std::string& value, bool& matched) {
  matched = false;
  const std::string& a = args[i];
  if (a == name) {
    matched = true;
    if (i + 1 >= args.size()) return false;
    value = args[++i];
    return true;
  }
  if (a.rfind(name + "=", 0) == 0) {
    matched = true;
    value = a.substr(name.size() + 1);
    return true;
  }
  return true;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return !file.fail();
}

}  // namespace

int RunReportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  Options options;
  bool onlyFolders = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (onlyFolders || a.empty() || a[0] != '-' || a == "-") {
      options.folders.push_back(a);
      continue;
    }
    if (a == "--") {
      onlyFolders = true;
      continue;
    }
    if (a == "--help" || a == "-h" || a == "/?") {
      std::fputs(kUsage, out);
      return 0;
    }
    bool matched = false;
    std::string value;
    bool ok = OptionValue(args, i, "--html", options.html, matched);
    if (!matched) ok = OptionValue(args, i, "--json", options.json, matched);
    if (!matched) {
      ok = OptionValue(args, i, "--since", value, matched);
      if (matched && ok) {
        Seconds since = 0;
        if (!ParseSinceDate(value, since)) {
          std::fprintf(err, "zarnreport: --since: not a date: %s\n", value.c_str());
          return 2;
        }
        options.since = since;
      }
    }
    if (!matched) {
      std::fprintf(err, "zarnreport: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
    if (!ok) {
      std::fprintf(err, "zarnreport: %s needs a value\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (options.folders.empty()) {
    std::fputs(kUsage, err);
    return 2;
  }

  FleetReport report;
  report.since = options.since;
  bool anyLog = false;
  std::vector<std::string> done;
  for (const std::string& folder : options.folders) {
    // A folder named twice is read once.
    if (std::find(done.begin(), done.end(), folder) != done.end()) continue;
    done.push_back(folder);
    report.folders.push_back(SummariseFolder(folder, options.since));
    const FolderSummary& f = report.folders.back();
    if (f.activity.found || f.errors.found) anyLog = true;
  }

  const std::string text = TextReport(report);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);

  int status = anyLog ? 0 : 1;
  if (!anyLog) std::fputs("zarnreport: no LogFile.txt or ErrorLog.txt in any folder\n", err);
  if (!options.html.empty() && !WriteFile(options.html, HtmlReport(report))) {
    std::fprintf(err, "zarnreport: cannot write %s\n", options.html.c_str());
    status = 1;
  }
  if (!options.json.empty() && !WriteFile(options.json, JsonReport(report))) {
    std::fprintf(err, "zarnreport: cannot write %s\n", options.json.c_str());
    status = 1;
  }
  return status;
}

}  // namespace zarn::report

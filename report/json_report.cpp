// The report as JSON for scripts: the same data as the page, texts in UTF-8, times as local
// date and time of the workstations ("2005-12-24T17:05:09", no zone: the logs have none).
#include <cstdio>
#include <string>

#include "platform/report_io.h"
#include "report/report_output.h"

namespace zarn::report {
namespace {

class Json {
 public:
  std::string& out() { return out_; }

  void Text(const std::string& utf8) {
    out_ += '"';
    for (const char ch : utf8) {
      const unsigned char c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += ch;
      } else if (c < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        out_ += escape;
      } else {
        out_ += ch;
      }
    }
    out_ += '"';
  }
  void Ansi(const std::string& ansi) { Text(AnsiToUtf8(ansi)); }
  void Key(const char* name) {
    Comma();
    Text(name);
    out_ += ':';
    first_ = true;  // the value follows without a comma
  }
  void Number(std::int64_t n) {
    Comma();
    out_ += std::to_string(n);
  }
  void Null() {
    Comma();
    out_ += "null";
  }
  void Bool(bool b) {
    Comma();
    out_ += b ? "true" : "false";
  }
  void Time(Seconds when) {
    Comma();
    Text(FormatTime(when, 'T'));
  }
  void Utf8(const std::string& text) {
    Comma();
    Text(text);
  }
  void AnsiValue(const std::string& text) {
    Comma();
    Ansi(text);
  }
  void Open(char bracket) {
    Comma();
    out_ += bracket;
    first_ = true;
  }
  void Close(char bracket) {
    out_ += bracket;
    first_ = false;
  }

 private:
  void Comma() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  std::string out_;
  bool first_ = true;
};

void Tally(Json& j, const char* name, const FileTally& t) {
  j.Key(name);
  j.Open('{');
  j.Key("found");
  j.Bool(t.found);
  j.Key("readToEnd");
  j.Bool(t.readable);
  j.Key("lines");
  j.Number(t.lines);
  j.Key("records");
  j.Number(t.records);
  j.Key("repairedRecords");
  j.Number(t.repaired);
  j.Key("headerLines");
  j.Number(t.headers);
  j.Key("unreadableLines");
  j.Number(t.unreadable);
  j.Key("beforeSince");
  j.Number(t.beforeSince);
  j.Key("problems");
  j.Open('[');
  for (const LineProblem& p : t.problems) {
    j.Open('{');
    j.Key("line");
    j.Number(p.line);
    j.Key("reason");
    j.Utf8(p.reason);
    j.Key("text");
    j.AnsiValue(p.excerpt);
    j.Close('}');
  }
  j.Close(']');
  j.Close('}');
}

}  // namespace

std::string JsonReport(const FleetReport& report) {
  Json j;
  j.Open('{');
  j.Key("since");
  if (report.since) {
    j.Time(*report.since);
  } else {
    j.Null();
  }
  j.Key("folders");
  j.Open('[');
  for (const FolderSummary& f : report.folders) {
    j.Open('{');
    j.Key("folder");
    j.Utf8(NativeToUtf8(f.folder));
    Tally(j, "logFile", f.activity);
    Tally(j, "errorLog", f.errors);
    j.Key("newestVersion");
    if (f.anyRecord) {
      j.Number(f.newestVersion);
    } else {
      j.Null();
    }
    j.Key("versions");
    j.Open('[');
    for (const VersionCount& v : f.versions) {
      j.Open('{');
      j.Key("version");
      j.Number(v.version);
      j.Key("computers");
      j.Number(v.computers);
      j.Close('}');
    }
    j.Close(']');
    j.Key("computers");
    j.Open('[');
    for (const ComputerSummary& c : f.computers) {
      j.Open('{');
      j.Key("computer");
      j.AnsiValue(c.computer);
      j.Key("version");
      j.Number(c.version);
      j.Key("fromVersion");
      j.Number(c.fromVersion);
      j.Key("user");
      j.AnsiValue(c.user);
      j.Key("runStart");
      j.Time(c.runStart);
      j.Key("lastRun");
      j.Time(c.runEnd);
      j.Key("onlyInErrorLog");
      j.Bool(c.errorLogOnly);
      j.Key("failures");
      j.Open('[');
      for (const Failure& x : c.failures) {
        j.Open('{');
        j.Key("when");
        j.Time(x.when);
        j.Key("action");
        j.AnsiValue(x.action);
        j.Key("target");
        j.AnsiValue(x.target);
        j.Key("description");
        j.AnsiValue(x.description);
        j.Close('}');
      }
      j.Close(']');
      j.Key("reached");
      j.Open('[');
      for (const auto& [version, when] : c.firstReached) {
        j.Open('{');
        j.Key("version");
        j.Number(version);
        j.Key("first");
        j.Time(when);
        j.Close('}');
      }
      j.Close(']');
      j.Close('}');
    }
    j.Close(']');
    j.Key("failedActions");
    j.Open('[');
    for (const FailureGroup& g : f.failureGroups) {
      j.Open('{');
      j.Key("action");
      j.AnsiValue(g.action);
      j.Key("target");
      j.AnsiValue(g.target);
      j.Key("computers");
      j.Open('[');
      for (const std::string& c : g.computers) j.AnsiValue(c);
      j.Close(']');
      j.Close('}');
    }
    j.Close(']');
    j.Key("reachedOverTime");
    j.Open('[');
    for (const ReachedSeries& s : f.reached) {
      j.Open('{');
      j.Key("version");
      j.Number(s.version);
      j.Key("steps");
      j.Open('[');
      for (const auto& [when, count] : s.steps) {
        j.Open('{');
        j.Key("when");
        j.Time(when);
        j.Key("computers");
        j.Number(count);
        j.Close('}');
      }
      j.Close(']');
      j.Close('}');
    }
    j.Close(']');
    j.Close('}');
  }
  j.Close(']');
  j.Close('}');
  j.out() += '\n';
  return j.out();
}

}  // namespace zarn::report

// The report as one self-contained HTML page: inline style, the chart as inline SVG, no file or
// font from elsewhere. Everything reads without scripts; a few lines of script only let the
// computer table be sorted by a click on its headings.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/report_io.h"
#include "report/report_output.h"

namespace zarn::report {
namespace {

// The newest version gets the first colour; the screenshot test looks for the first two and
// for the table headings' colour, so they are kept apart from the page's other colours.
constexpr const char* kSeriesColours[] = {"#1b6ac9", "#e8590c", "#2b8a3e", "#c2255c",
                                          "#7048e8", "#0c8599", "#a61e4d", "#5c940d"};
constexpr int kColourCount = sizeof kSeriesColours / sizeof kSeriesColours[0];

constexpr const char* kStyle = R"(
body { font-family: "DejaVu Sans", Arial, sans-serif; margin: 24px; color: #222; background: #fff; }
h1 { font-size: 22px; margin: 0 0 4px 0; }
h2 { font-size: 18px; margin: 28px 0 6px 0; padding-top: 12px; border-top: 2px solid #ccc; }
h3 { font-size: 15px; margin: 18px 0 6px 0; }
p.note { color: #555; margin: 2px 0; font-size: 13px; }
table { border-collapse: collapse; font-size: 13px; margin: 4px 0 8px 0; }
th { background: #2f4f6f; color: #fff; text-align: left; padding: 5px 10px; }
th.sortable { cursor: pointer; }
td { border-bottom: 1px solid #ddd; padding: 4px 10px; vertical-align: top; }
td.num { text-align: right; }
tr.behind td { background: #fdecea; }
span.chip { display: inline-block; border-radius: 10px; padding: 1px 9px; margin-right: 6px;
  color: #fff; font-size: 13px; }
ul.fails { margin: 0; padding-left: 16px; }
code { font-family: "DejaVu Sans Mono", monospace; font-size: 12px; }
svg text { font-family: "DejaVu Sans", Arial, sans-serif; font-size: 11px; fill: #333; }
)";

// Sorting by a click on a heading; whole numbers by value, the rest (ISO times too) as text.
constexpr const char* kScript = R"(
document.querySelectorAll('table.computers').forEach(function (table) {
  table.querySelectorAll('th').forEach(function (th, col) {
    th.classList.add('sortable');
    th.addEventListener('click', function () {
      var body = table.tBodies[0];
      var rows = Array.prototype.slice.call(body.rows);
      var dir = th.dataset.dir === 'up' ? -1 : 1;
      th.dataset.dir = dir === 1 ? 'up' : 'down';
      rows.sort(function (a, b) {
        var x = a.cells[col].dataset.key || a.cells[col].textContent;
        var y = b.cells[col].dataset.key || b.cells[col].textContent;
        var whole = /^-?[0-9]+$/;
        if (whole.test(x) && whole.test(y)) return (Number(x) - Number(y)) * dir;
        return x.localeCompare(y) * dir;
      });
      rows.forEach(function (r) { body.appendChild(r); });
    });
  });
});
)";

std::string Escape(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Ansi(const std::string& ansi) { return Escape(AnsiToUtf8(ansi)); }

std::string Colour(std::size_t newestFirstIndex) {
  return kSeriesColours[newestFirstIndex % kColourCount];
}

std::string Fixed(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

void FilesTable(std::string& out, const FolderSummary& f) {
  out +=
      "<table class=\"files\"><thead><tr><th>Log</th><th>Records</th><th>Read with a repair"
      "</th><th>Header lines</th><th>Unreadable lines</th><th>Before the period</th></tr>"
      "</thead><tbody>\n";
  const std::pair<const char*, const FileTally*> files[] = {{"LogFile.txt", &f.activity},
                                                            {"ErrorLog.txt", &f.errors}};
  for (const auto& [name, t] : files) {
    out += "<tr><td>";
    out += name;
    if (!t->found) {
      out += "</td><td colspan=\"5\">not found</td></tr>\n";
      continue;
    }
    if (!t->readable) out += " (could not be read to its end)";
    out += "</td><td class=\"num\">" + std::to_string(t->records) + "</td><td class=\"num\">" +
           std::to_string(t->repaired) + "</td><td class=\"num\">" + std::to_string(t->headers) +
           "</td><td class=\"num\">" + std::to_string(t->unreadable) + "</td><td class=\"num\">" +
           std::to_string(t->beforeSince) + "</td></tr>\n";
  }
  out += "</tbody></table>\n";
  for (const auto& [name, t] : files) {
    if (t->problems.empty()) continue;
    out +=
        "<p class=\"note\">Unreadable lines of " + std::string(name) + ":</p><ul class=\"fails\">";
    for (const LineProblem& p : t->problems) {
      out += "<li>line " + std::to_string(p.line) + ": " + Escape(p.reason) + ": <code>" +
             Ansi(p.excerpt) + "</code></li>";
    }
    if (t->unreadable > static_cast<std::int64_t>(t->problems.size())) out += "<li>&hellip;</li>";
    out += "</ul>\n";
  }
}

// Step lines of how many computers stood at each version or newer, over time.
void Chart(std::string& out, const FolderSummary& f, const std::optional<Seconds>& since) {
  if (f.reached.empty()) return;
  const double width = 920, height = 300, left = 54, right = 190, top = 16, bottom = 46;
  const double plotW = width - left - right, plotH = height - top - bottom;
  Seconds from = 0, to = 0;
  bool any = false;
  for (const ReachedSeries& s : f.reached) {
    for (const auto& step : s.steps) {
      if (!any || step.first < from) from = step.first;
      if (!any || step.first > to) to = step.first;
      any = true;
    }
  }
  if (since && *since < from) from = *since;
  // A little room on both sides, and a whole day when everything happened at once.
  const Seconds span = std::max<Seconds>(to - from, 86400);
  from -= span / 20;
  to = from + span + span / 10;
  int most = static_cast<int>(f.computers.size());
  if (most < 1) most = 1;
  auto x = [&](Seconds t) {
    return left + plotW * static_cast<double>(t - from) / static_cast<double>(to - from);
  };
  auto y = [&](int n) { return top + plotH - plotH * n / most; };

  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" width=\"" + Fixed(width) +
         "\" height=\"" + Fixed(height) + "\" viewBox=\"0 0 " + Fixed(width) + " " + Fixed(height) +
         "\" role=\"img\" aria-label=\"computers per version over time\">\n";
  out += "<rect x=\"" + Fixed(left) + "\" y=\"" + Fixed(top) + "\" width=\"" + Fixed(plotW) +
         "\" height=\"" + Fixed(plotH) + "\" fill=\"#fafafa\" stroke=\"#bbb\"/>\n";
  // Horizontal grid and counts: at most six lines.
  const int stepN = std::max(1, (most + 5) / 6);
  for (int n = 0; n <= most; n += stepN) {
    out += "<line x1=\"" + Fixed(left) + "\" x2=\"" + Fixed(left + plotW) + "\" y1=\"" +
           Fixed(y(n)) + "\" y2=\"" + Fixed(y(n)) + "\" stroke=\"#e4e4e4\"/>";
    out += "<text x=\"" + Fixed(left - 6) + "\" y=\"" + Fixed(y(n) + 4) +
           "\" text-anchor=\"end\">" + std::to_string(n) + "</text>\n";
  }
  // Five dates along the bottom; with the time when all lies within two days.
  const bool withTime = to - from < 2 * 86400;
  for (int i = 0; i <= 4; ++i) {
    const Seconds t = from + (to - from) * i / 4;
    const std::string label = withTime ? FormatTime(t).substr(0, 16) : FormatDate(t);
    out += "<line x1=\"" + Fixed(x(t)) + "\" x2=\"" + Fixed(x(t)) + "\" y1=\"" +
           Fixed(top + plotH) + "\" y2=\"" + Fixed(top + plotH + 5) + "\" stroke=\"#888\"/>";
    out += "<text x=\"" + Fixed(x(t)) + "\" y=\"" + Fixed(top + plotH + 19) +
           "\" text-anchor=\"middle\">" + label + "</text>\n";
  }
  out += "<text x=\"" + Fixed(left) + "\" y=\"" + Fixed(height - 6) +
         "\">computers at the version or a newer one, by the workstations' local time</text>\n";
  // Oldest version drawn first, so the newest lies on top where lines meet.
  const std::size_t count = f.reached.size();
  for (std::size_t i = count; i-- > 0;) {
    const ReachedSeries& s = f.reached[count - 1 - i];  // i counts from the newest
    std::string points = Fixed(x(from)) + "," + Fixed(y(0));
    int level = 0;
    for (const auto& [when, n] : s.steps) {
      points += " " + Fixed(x(when)) + "," + Fixed(y(level));
      points += " " + Fixed(x(when)) + "," + Fixed(y(n));
      level = n;
    }
    points += " " + Fixed(x(to)) + "," + Fixed(y(level));
    out += "<polyline fill=\"none\" stroke=\"" + Colour(i) +
           "\" stroke-width=\"3\" stroke-linejoin=\"round\" points=\"" + points + "\"><title>" +
           "version " + std::to_string(s.version) + " or newer: " + std::to_string(level) +
           "</title></polyline>\n";
  }
  for (std::size_t i = 0; i < count; ++i) {
    const ReachedSeries& s = f.reached[count - 1 - i];
    const int level = s.steps.empty() ? 0 : s.steps.back().second;
    const double ly = top + 10 + 20 * static_cast<double>(i);
    out += "<rect x=\"" + Fixed(left + plotW + 16) + "\" y=\"" + Fixed(ly - 8) +
           "\" width=\"14\" height=\"10\" fill=\"" + Colour(i) + "\"/>";
    out += "<text x=\"" + Fixed(left + plotW + 36) + "\" y=\"" + Fixed(ly + 1) + "\">" +
           std::to_string(s.version) + " or newer: " + std::to_string(level) + "</text>\n";
  }
  out += "</svg>\n";
}

void ComputerTable(std::string& out, const FolderSummary& f) {
  out +=
      "<table class=\"computers\"><thead><tr><th>Computer</th><th>Version</th><th>From</th>"
      "<th>Last run</th><th>User</th><th>Failed actions of that run</th></tr></thead><tbody>\n";
  for (const ComputerSummary& c : f.computers) {
    out += c.version < f.newestVersion ? "<tr class=\"behind\">" : "<tr>";
    out += "<td>" + Ansi(c.computer) + "</td><td class=\"num\">" + std::to_string(c.version) +
           "</td><td class=\"num\">" + std::to_string(c.fromVersion) + "</td><td>" +
           FormatTime(c.runEnd) + (c.errorLogOnly ? " (error log)" : "") + "</td><td>" +
           Ansi(c.user) + "</td><td data-key=\"" + std::to_string(c.failures.size()) + "\">";
    if (c.failures.empty()) {
      out += "none";
    } else {
      out += "<ul class=\"fails\">";
      for (const Failure& x : c.failures) {
        out += "<li>" + Ansi(x.action) + " <code>" + Ansi(x.target) + "</code></li>";
      }
      out += "</ul>";
    }
    out += "</td></tr>\n";
  }
  out += "</tbody></table>\n";
}

void FailureTable(std::string& out, const FolderSummary& f) {
  if (f.failureGroups.empty()) {
    out += "<p class=\"note\">No failed actions in the computers' newest runs.</p>\n";
    return;
  }
  out +=
      "<table class=\"failures\"><thead><tr><th>Action</th><th>Target</th><th>Computers</th>"
      "<th>Which</th></tr></thead><tbody>\n";
  for (const FailureGroup& g : f.failureGroups) {
    out += "<tr><td>" + Ansi(g.action) + "</td><td><code>" + Ansi(g.target) +
           "</code></td><td class=\"num\">" + std::to_string(g.computers.size()) + "</td><td>";
    for (std::size_t i = 0; i < g.computers.size(); ++i) {
      out += (i > 0 ? ", " : "") + Ansi(g.computers[i]);
    }
    out += "</td></tr>\n";
  }
  out += "</tbody></table>\n";
}

}  // namespace

std::string HtmlReport(const FleetReport& report) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<title>ZarnReport</title><style>";
  out += kStyle;
  out += "</style></head><body>\n<h1>Update folders at a glance</h1>\n";
  out += report.since ? "<p class=\"note\">Records since " + FormatTime(*report.since) + ".</p>\n"
                      : "<p class=\"note\">All records of the logs.</p>\n";
  for (const FolderSummary& f : report.folders) {
    out += "<h2>Update folder " + Escape(NativeToUtf8(f.folder)) + "</h2>\n";
    FilesTable(out, f);
    if (!f.anyRecord) {
      out += "<p class=\"note\">No records.</p>\n";
      continue;
    }
    out += "<p>Newest UpdateVersion: <b>" + std::to_string(f.newestVersion) + "</b>. " +
           std::to_string(f.computers.size()) + " computers: ";
    for (std::size_t i = 0; i < f.versions.size(); ++i) {
      // Chips in the colour of the version's line in the chart.
      std::size_t index = 0;
      for (std::size_t k = 0; k < f.reached.size(); ++k) {
        if (f.reached[f.reached.size() - 1 - k].version == f.versions[i].version) index = k;
      }
      out += "<span class=\"chip\" style=\"background:" + Colour(index) + "\">on " +
             std::to_string(f.versions[i].version) + ": " +
             std::to_string(f.versions[i].computers) + "</span>";
    }
    out += "</p>\n<h3>Computers at each version over time</h3>\n";
    Chart(out, f, report.since);
    out +=
        "<h3>Computers</h3>\n<p class=\"note\">Each computer's newest run: the version it "
        "reached, from which, when, by whom, and what failed. Rows behind the newest version "
        "are marked.</p>\n";
    ComputerTable(out, f);
    out += "<h3>Failed actions by action and target</h3>\n";
    FailureTable(out, f);
  }
  out += "<script>";
  out += kScript;
  out += "</script>\n</body></html>\n";
  return out;
}

}  // namespace zarn::report

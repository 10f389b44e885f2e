// The three forms of a fleet report: the summary for the console, one self-contained HTML
// page (tables and an inline SVG chart, readable without scripts), and JSON for scripts. The
// page and the JSON are UTF-8; the console text is in the console's form (report_io.h).
#pragma once

#include <string>

#include "report/fleet_summary.h"

namespace zarn::report {

std::string TextReport(const FleetReport& report);
std::string JsonReport(const FleetReport& report);
std::string HtmlReport(const FleetReport& report);

}  // namespace zarn::report

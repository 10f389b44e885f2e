#include "settings/placeholders.h"

#include "settings/ansi_text.h"
#include "settings/environment.h"
#include "settings/identity.h"
#include "settings/system_dirs.h"

namespace zarn {
namespace {

struct Placeholder {
  const char* token;
  std::string (*value)();
};

constexpr const char* kAppPath = "%apppath%";

// The placeholders after %apppath%, in the order ExpandPath replaces them.
const Placeholder kSteps[] = {
    {"%windir%", GetWindowsDir},
    {"%systemdrive%", [] { return GetEnvValue("systemdrive"); }},
    {"%systemroot%", [] { return GetEnvValue("systemroot"); }},
    {"%sysdir%", GetSystemDir},
    {"%programfiles%", [] { return GetEnvValue("programfiles"); }},
    {"%commonprogramfiles%", [] { return GetEnvValue("commonprogramfiles"); }},
    {"%username%", GetNetUserName},
    {"%user%", [] { return GetEnvValue("user"); }},
};

}  // namespace

bool IsPlaceholder(const std::string& text) {
  if (text == kAppPath) return true;
  for (const Placeholder& step : kSteps) {
    if (text == step.token) return true;
  }
  return false;
}

std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
    out.append(text, from, at - from);
    out += with;
    from = at + what.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

std::string FileNameOf(const std::string& path) {
  const std::size_t cut = path.rfind('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ExpandPath(const std::string& entry, const std::string& appPath) {
  // The application folder goes in unlowered; the next step's lower-casing takes care of it.
  std::string text = ReplaceAll(lowerAnsi(entry), kAppPath, appPath);
  // Every step's value is asked for on every call, whether the entry uses it or not.
  for (const Placeholder& step : kSteps) {
    text = lowerAnsi(ReplaceAll(text, step.token, step.value()));
  }
  return text;
}

}  // namespace zarn

// PLACEHOLDER until the progress window is built: keeps the percentage only.
#include "ui/basProgressbar.h"

namespace zarn {
namespace {
std::int32_t current = 0;
bool loaded = false;
}  // namespace

void ShowProgress() {
  loaded = true;
  current = 0;
}
void SetProgress(const std::int32_t& percent, const std::optional<std::string>&) {
  current = percent > 100 ? 100 : percent;
}
void ShowMessage(const std::string&) { loaded = true; }
void CloseProgress() { loaded = false; }
bool IsFormLoaded(std::string) { return loaded; }
std::int32_t CurrentProgress() { return current; }

}  // namespace zarn

// The progress window's operations: open it with an empty bar, move the bar, switch to the
// message view, close it. Each changes the form's model and then lets pending window messages
// be processed, so the change shows at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zarn {

void ShowProgress();
// percent may exceed 100; the window shows at most 100. Without a text the window shows
// Texts.ProgressBarInfoDefault.
void SetProgress(const std::int32_t& percent,
                 const std::optional<std::string>& text = std::nullopt);
void ShowMessage(const std::string& text);
void CloseProgress();
bool IsFormLoaded(std::string name);

// The percentage last shown.
std::int32_t CurrentProgress();

}  // namespace zarn

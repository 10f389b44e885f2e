// The progress window of a run: open it with an empty bar, move the bar, switch to the message
// view, close it. Each operation changes the form's model and then lets pending window messages
// be processed, so the change shows at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/form.h"
#include "ui/language_texts.h"

namespace zarn {

class ProgressWindow {
 public:
  // texts: the client's language texts, read whenever the window opens or a line has no text of
  // its own; the caller keeps them alive and may change them between clients.
  explicit ProgressWindow(const LanguageTexts& texts);
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  void ShowProgress();
  // percent may exceed 100; the window shows at most 100. Without a text the window shows the
  // texts' ProgressBarInfoDefault.
  void SetProgress(std::int32_t percent, const std::optional<std::string>& text = std::nullopt);
  void ShowMessage(const std::string& text);
  void CloseProgress();

  // The percentage last shown.
  std::int32_t CurrentProgress() const { return current_; }

 private:
  Form& OpenWindow();
  Form& OpenOrReuse();

  const LanguageTexts& texts_;
  std::int32_t current_ = 0;
  // The window instance: from ShowProgress or ShowMessage to CloseProgress.
  std::unique_ptr<Form> window_;
};

// true when a window of that name (without regard to case) is open.
bool IsFormLoaded(std::string name);

}  // namespace zarn

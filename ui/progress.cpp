#include "ui/progress.h"

#include <memory>

#include "platform/toolkit.h"
#include "settings/ansi_text.h"
#include "ui/language_texts.h"
#include "ui/progress_form.h"

namespace zarn {
namespace {

constexpr std::uint32_t kCaptionColor = 0x000040;
constexpr std::uint32_t kMessageColor = 0xC00000;
constexpr std::int32_t kCaptionTopProgress = 1440;
constexpr std::int32_t kCaptionTopMessage = 720;
constexpr std::int32_t kTwipsPerPercent = 60;  // 6000 twips, the frame's width, at 100 percent

std::int32_t current = 0;
// The window instance: from ShowProgress or ShowMessage to CloseProgress.
std::unique_ptr<Form> window;

// Creates the window in its designed state, runs its load handler and shows it, not modal.
Form& OpenWindow() {
  if (window) CurrentToolkit().Close(*window);
  window = std::make_unique<Form>(MakeProgressForm());
  LoadProgressForm(*window);
  CurrentToolkit().Create(*window);
  CurrentToolkit().Show(*window);
  return *window;
}

// The window has no message loop of its own: a change shows when messages are processed here.
void Repaint(Form& form) {
  CurrentToolkit().Invalidate(form);
  CurrentToolkit().DoEvents();
}

}  // namespace

void ShowProgress() {
  Form& form = IsFormLoaded("frmProgress") && window ? *window : OpenWindow();
  form.Element("recProgress").width = 0;
  FormElement& caption = form.Element("lblCaption");
  caption.top = kCaptionTopProgress;
  caption.text = Texts.ProgressInfo;
  caption.textColor = RgbColor(kCaptionColor);
  current = 0;
  Repaint(form);
}

void SetProgress(const std::int32_t& percent, const std::optional<std::string>& text) {
  const std::string line = text ? *text : Texts.ProgressBarInfoDefault;
  current = percent > 100 ? 100 : percent;
  // Only called while the window is open; without one the percentage is kept and nothing shows.
  if (!window) return;
  Form& form = *window;
  // The run never passes a negative percentage; one would show an empty bar rather than
  // overflow the product.
  form.Element("recProgress").width = current > 0 ? current * kTwipsPerPercent : 0;
  form.Element("lblProgress").text = std::to_string(current) + "%";
  form.Element("lblProgressText").text = line;
  Repaint(form);
}

void ShowMessage(const std::string& text) {
  Form& form = IsFormLoaded("frmProgress") && window ? *window : OpenWindow();
  for (const char* name : {"recProgress", "lblProgress", "lblProgressText", "Shape2"}) {
    form.Element(name).visible = false;
  }
  FormElement& caption = form.Element("lblCaption");
  caption.top = kCaptionTopMessage;
  caption.text = text;
  caption.textColor = RgbColor(kMessageColor);
  Repaint(form);
}

void CloseProgress() {
  if (!window) return;
  CurrentToolkit().Close(*window);
  window.reset();
}

bool IsFormLoaded(std::string name) {
  const std::vector<std::string> open = CurrentToolkit().OpenFormNames();
  const std::string wanted = lowerAnsi(name);
  // A 16-bit index, as the forms collection is walked.
  for (std::int16_t i = 0; i < static_cast<std::int16_t>(open.size()); ++i) {
    if (lowerAnsi(open[static_cast<std::size_t>(i)]) == wanted) return true;
  }
  return false;
}

std::int32_t CurrentProgress() { return current; }

}  // namespace zarn

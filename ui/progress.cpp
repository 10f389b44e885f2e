#include "ui/progress.h"

#include "platform/toolkit.h"
#include "settings/ansi_text.h"
#include "ui/progress_form.h"

namespace zarn {
namespace {

constexpr std::uint32_t kCaptionColor = 0x000040;
constexpr std::uint32_t kMessageColor = 0xC00000;
constexpr std::int32_t kCaptionTopProgress = 1440;
constexpr std::int32_t kCaptionTopMessage = 720;
constexpr std::int32_t kTwipsPerPercent = 60;  // 6000 twips, the frame's width, at 100 percent

// The window has no message loop of its own: a change shows when messages are processed here.
void Repaint(Form& form) {
  CurrentToolkit().Invalidate(form);
  CurrentToolkit().DoEvents();
}

}  // namespace

ProgressWindow::ProgressWindow(const LanguageTexts& texts) : texts_(texts) {}

ProgressWindow::~ProgressWindow() { CloseProgress(); }

// Creates the window in its designed state, runs its load handler and shows it, not modal.
Form& ProgressWindow::OpenWindow() {
  if (window_) CurrentToolkit().Close(*window_);
  window_ = std::make_unique<Form>(MakeProgressForm());
  LoadProgressForm(*window_, texts_);
  CurrentToolkit().Create(*window_);
  CurrentToolkit().Show(*window_);
  return *window_;
}

Form& ProgressWindow::OpenOrReuse() {
  return IsFormLoaded(kProgressFormName) && window_ ? *window_ : OpenWindow();
}

void ProgressWindow::ShowProgress() {
  Form& form = OpenOrReuse();
  form.Element("recProgress").width = 0;
  FormElement& caption = form.Element("lblCaption");
  caption.top = kCaptionTopProgress;
  caption.text = texts_.ProgressInfo;
  caption.textColor = RgbColor(kCaptionColor);
  current_ = 0;
  Repaint(form);
}

void ProgressWindow::SetProgress(std::int32_t percent, const std::optional<std::string>& text) {
  const std::string line = text ? *text : texts_.ProgressBarInfoDefault;
  current_ = percent > 100 ? 100 : percent;
  // Only called while the window is open; without one the percentage is kept and nothing shows.
  if (!window_) return;
  Form& form = *window_;
  // The run never passes a negative percentage; one would show an empty bar rather than
  // overflow the product.
  form.Element("recProgress").width = current_ > 0 ? current_ * kTwipsPerPercent : 0;
  form.Element("lblProgress").text = std::to_string(current_) + "%";
  form.Element("lblProgressText").text = line;
  Repaint(form);
}

void ProgressWindow::ShowMessage(const std::string& text) {
  Form& form = OpenOrReuse();
  for (const char* name : {"recProgress", "lblProgress", "lblProgressText", "Shape2"}) {
    form.Element(name).visible = false;
  }
  FormElement& caption = form.Element("lblCaption");
  caption.top = kCaptionTopMessage;
  caption.text = text;
  caption.textColor = RgbColor(kMessageColor);
  Repaint(form);
}

void ProgressWindow::CloseProgress() {
  if (!window_) return;
  CurrentToolkit().Close(*window_);
  window_.reset();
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

}  // namespace zarn

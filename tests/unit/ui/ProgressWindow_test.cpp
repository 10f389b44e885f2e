// The progress window's states: after every operation of a sequence the window that is painted
// (the headless toolkit's last painting) must show the expected view, and the model must hold
// nothing that was not painted.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_toolkit.h"
#include "ui/language_texts.h"
#include "ui/progress.h"
#include "ui/progress_form.h"

namespace zarn {
namespace {

using headless::EventKind;
using headless::ScopedHeadlessToolkit;

LanguageTexts GermanTexts() {
  LanguageTexts t;
  t.ProgressCaption = "Automatisches Programm - Update";
  t.ProgressInfo = "Bitte warten Sie, das Programm wird aktualisiert.";
  t.ProgressBarInfoDefault = "Vorbereitung ...";
  return t;
}

LanguageTexts EnglishTexts() {
  LanguageTexts t;
  t.ProgressCaption = "Automatic program update";
  t.ProgressInfo = "Please wait while the program is updated.";
  t.ProgressBarInfoDefault = "Preparing ...";
  return t;
}

enum class Op { ShowProgress, SetProgress, ShowMessage, CloseProgress, SetTexts };

struct View {
  bool open = false;
  // Everything below only when open.
  std::string title;
  bool progressView = true;  // bar, frame, percentage and progress line visible
  std::int32_t captionTop = 1440;
  std::uint32_t captionColor = 0x000040;
  std::string caption;
  std::int32_t barWidth = 0;
  std::string percent = "0%";
  std::string progressLine;
};

struct Step {
  Op op;
  std::int32_t percent = 0;
  std::optional<std::string> text;
  LanguageTexts texts;
  View view;
  std::int32_t current = 0;
};

void RunStep(ProgressWindow& window, LanguageTexts& texts, const Step& s) {
  switch (s.op) {
    case Op::ShowProgress:
      window.ShowProgress();
      break;
    case Op::SetProgress: {
      const std::int32_t percent = s.percent;
      window.SetProgress(percent, s.text);
      EXPECT_EQ(percent, s.percent) << "the caller's variable changed";
      break;
    }
    case Op::ShowMessage:
      window.ShowMessage(*s.text);
      break;
    case Op::CloseProgress:
      window.CloseProgress();
      break;
    case Op::SetTexts:
      texts = s.texts;
      break;
  }
}

void ExpectView(headless::HeadlessToolkit& ui, const View& v) {
  const Form* shown = ui.Displayed("frmProgress");
  const Form* model = ui.Model("frmProgress");
  ASSERT_EQ(model != nullptr, v.open);
  if (!v.open) return;
  ASSERT_NE(shown, nullptr) << "opened but never painted";
  for (const Form* f : {shown, model}) {
    SCOPED_TRACE(f == shown ? "painted" : "model");
    const FormElement* e[] = {f->Find("Shape1"),      f->Find("Label2"),
                              f->Find("Label1"),      f->Find("recProgress"),
                              f->Find("lblProgress"), f->Find("lblCaption"),
                              f->Find("Shape2"),      f->Find("lblProgressText")};
    for (const FormElement* x : e) ASSERT_NE(x, nullptr);
    const auto& [shape1, label2, label1, bar, percent, caption, frame, line] = e;
    EXPECT_TRUE(shape1->visible);
    EXPECT_TRUE(label1->visible);
    EXPECT_TRUE(label2->visible);
    EXPECT_EQ(label1->text, v.title);
    EXPECT_EQ(label2->text, v.title);
    EXPECT_TRUE(caption->visible);
    EXPECT_EQ(caption->top, v.captionTop);
    EXPECT_EQ(caption->textColor, RgbColor(v.captionColor));
    EXPECT_EQ(caption->text, v.caption);
    EXPECT_EQ(caption->left, 0);
    EXPECT_EQ(caption->height, 1095);
    for (const FormElement* x : {bar, percent, frame, line}) {
      EXPECT_EQ(x->visible, v.progressView) << x->name;
    }
    EXPECT_EQ(bar->width, v.barWidth);
    EXPECT_EQ(bar->left, 720);
    EXPECT_EQ(frame->width, 6000);
    EXPECT_EQ(percent->text, v.percent);
    EXPECT_EQ(line->text, v.progressLine);
  }
}

class ProgressWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { texts_ = GermanTexts(); }
  void TearDown() override { window_.CloseProgress(); }
  ScopedHeadlessToolkit ui_;
  LanguageTexts texts_;
  ProgressWindow window_{texts_};  // after the toolkit, so that it closes first
};

TEST_F(ProgressWindowTest, EveryOperationSequenceShowsItsState) {
  const LanguageTexts de = GermanTexts();
  const LanguageTexts en = EnglishTexts();
  const std::string title = de.ProgressCaption;
  const std::string info = de.ProgressInfo;
  const std::string dflt = de.ProgressBarInfoDefault;
  const std::string msg = "Tool ist jetzt auf Version 42.";
  // The progress view after ShowProgress with the German texts.
  const View opened{true, title, true, 1440, 0x000040, info, 0, "0%", dflt};
  auto progress = [&](std::int32_t width, const std::string& pct, const std::string& line) {
    View v = opened;
    v.barWidth = width;
    v.percent = pct;
    v.progressLine = line;
    return v;
  };
  auto message = [&](View from, const std::string& text) {
    from.progressView = false;
    from.captionTop = 720;
    from.captionColor = 0xC00000;
    from.caption = text;
    return from;
  };
  const View closed{};

  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"progress view",
       {
           {Op::ShowProgress, 0, {}, {}, opened, 0},
           {Op::SetProgress,
            37,
            "Kopiere c:\\tool\\a.txt",
            {},
            progress(2220, "37%", "Kopiere c:\\tool\\a.txt"),
            37},
           {Op::SetProgress, 38, std::nullopt, {}, progress(2280, "38%", dflt), 38},
           {Op::SetProgress, 100, "voll", {}, progress(6000, "100%", "voll"), 100},
           {Op::SetProgress, 150, "mehr", {}, progress(6000, "100%", "mehr"), 100},
           {Op::SetProgress, 250, "", {}, progress(6000, "100%", ""), 100},
           {Op::SetProgress, 2147483647, "max", {}, progress(6000, "100%", "max"), 100},
           {Op::SetProgress, 0, "null", {}, progress(0, "0%", "null"), 0},
           {Op::SetProgress, 1, "eins", {}, progress(60, "1%", "eins"), 1},
           // Never passed by the run: an empty bar, and no overflow of the width.
           {Op::SetProgress, -5, "neg", {}, progress(0, "-5%", "neg"), -5},
           {Op::SetProgress,
            -2147483647 - 1,
            "min",
            {},
            progress(0, "-2147483648%", "min"),
            -2147483647 - 1},
           {Op::CloseProgress, 0, {}, {}, closed, -2147483647 - 1},
       }},
      {"message view opened directly",
       {
           {Op::ShowMessage, 0, msg, {}, message(opened, msg), 0},
           {Op::CloseProgress, 0, {}, {}, closed, 0},
       }},
      {"message view over the progress view",
       {
           {Op::ShowProgress, 0, {}, {}, opened, 0},
           {Op::SetProgress,
            55,
            "Registriere x.ocx",
            {},
            progress(3300, "55%", "Registriere x.ocx"),
            55},
           {Op::ShowMessage,
            0,
            msg,
            {},
            message(progress(3300, "55%", "Registriere x.ocx"), msg),
            55},
           {Op::CloseProgress, 0, {}, {}, closed, 55},
       }},
      {"a message of three lines",
       {
           {Op::ShowMessage,
            0,
            "Erste Zeile der Nachricht, die lang genug ist, um umzubrechen, "
            "und noch eine zweite und eine dritte Zeile fuellt.",
            {},
            message(opened,
                    "Erste Zeile der Nachricht, die lang genug ist, um umzubrechen, "
                    "und noch eine zweite und eine dritte Zeile fuellt."),
            0},
       }},
      {"close and reopen with another language",
       {
           {Op::ShowProgress, 0, {}, {}, opened, 0},
           {Op::SetProgress, 80, "fast", {}, progress(4800, "80%", "fast"), 80},
           {Op::ShowMessage, 0, msg, {}, message(progress(4800, "80%", "fast"), msg), 80},
           {Op::CloseProgress, 0, {}, {}, closed, 80},
           {Op::SetTexts, 0, {}, en, closed, 80},
           {Op::ShowProgress,
            0,
            {},
            {},
            View{true, en.ProgressCaption, true, 1440, 0x000040, en.ProgressInfo, 0, "0%",
                 en.ProgressBarInfoDefault},
            0},
           {Op::SetProgress,
            10,
            std::nullopt,
            {},
            View{true, en.ProgressCaption, true, 1440, 0x000040, en.ProgressInfo, 600, "10%",
                 en.ProgressBarInfoDefault},
            10},
       }},
      {"message view reopened as a progress view",
       {
           {Op::ShowMessage, 0, msg, {}, message(opened, msg), 0},
           {Op::CloseProgress, 0, {}, {}, closed, 0},
           {Op::ShowProgress, 0, {}, {}, opened, 0},
       }},
      // Never done by the run; the caption comes back, the four elements stay hidden.
      {"progress view asked for over the message view",
       {
           {Op::ShowMessage, 0, msg, {}, message(opened, msg), 0},
           {Op::ShowProgress,
            0,
            {},
            {},
            [&] {
              View v = opened;
              v.progressView = false;
              return v;
            }(),
            0},
       }},
      {"close without a window",
       {
           {Op::CloseProgress, 0, {}, {}, closed, 0},
           {Op::CloseProgress, 0, {}, {}, closed, 0},
       }},
      {"empty language texts",
       {
           {Op::SetTexts, 0, {}, LanguageTexts{}, closed, 0},
           {Op::ShowProgress, 0, {}, {}, View{true, "", true, 1440, 0x000040, "", 0, "0%", ""}, 0},
           {Op::SetProgress,
            5,
            std::nullopt,
            {},
            View{true, "", true, 1440, 0x000040, "", 300, "5%", ""},
            5},
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every sequence starts from a closed window and a percentage of 0.
    window_.ShowProgress();
    window_.CloseProgress();
    texts_ = GermanTexts();
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      RunStep(window_, texts_, c.steps[i]);
      ExpectView(*ui_, c.steps[i].view);
      EXPECT_EQ(window_.CurrentProgress(), c.steps[i].current);
    }
  }
}

TEST_F(ProgressWindowTest, EachOperationPaintsOnceAndCloseWithoutWindowDoesNothing) {
  auto count = [&](EventKind kind) {
    int n = 0;
    for (const auto& e : ui_->Events()) n += e.kind == kind ? 1 : 0;
    return n;
  };
  window_.CloseProgress();
  EXPECT_TRUE(ui_->Events().empty());
  window_.ShowProgress();
  EXPECT_EQ(count(EventKind::Created), 1);
  EXPECT_EQ(count(EventKind::Shown), 1);
  EXPECT_EQ(count(EventKind::Painted), 1);
  // The load handler ran before the window was created.
  EXPECT_EQ(ui_->Find(EventKind::Created, "frmProgress")->state.Find("Label1")->text,
            GermanTexts().ProgressCaption);
  window_.SetProgress(10);
  window_.SetProgress(20, std::string("x"));
  window_.ShowMessage("Ende");
  EXPECT_EQ(count(EventKind::Painted), 4);
  EXPECT_EQ(count(EventKind::Created), 1) << "the open window is reused";
  window_.CloseProgress();
  window_.CloseProgress();
  EXPECT_EQ(count(EventKind::Closed), 1);
  EXPECT_TRUE(ui_->OpenFormNames().empty());
}

TEST_F(ProgressWindowTest, IsFormLoadedIgnoresCaseWhileOpenAndNotAfterClosing) {
  struct Case {
    const char* name;
    bool whileOpen;
  };
  const Case cases[] = {{"frmProgress", true},
                        {"FRMPROGRESS", true},
                        {"frmprogress", true},
                        {"FrMpRoGrEsS", true},
                        {"frmReboot", false},
                        {"frmProgress ", false},
                        {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(IsFormLoaded(c.name)) << "before opening";
    window_.ShowProgress();
    EXPECT_EQ(IsFormLoaded(c.name), c.whileOpen);
    window_.CloseProgress();
    EXPECT_FALSE(IsFormLoaded(c.name)) << "after closing";
    window_.ShowMessage("m");
    EXPECT_EQ(IsFormLoaded(c.name), c.whileOpen) << "message view";
    window_.CloseProgress();
  }
}

TEST_F(ProgressWindowTest, DesignMatchesTheElementTable) {
  struct Case {
    const char* name;
    ElementKind kind;
    std::int32_t left, top, width, height;
  };
  // Drawing order, back to front.
  const Case cases[] = {
      {"Shape1", ElementKind::FilledRect, 0, 0, 7455, 1935},
      {"Label2", ElementKind::Label, 15, 105, 7455, 615},
      {"Label1", ElementKind::Label, 0, 120, 7530, 615},
      {"recProgress", ElementKind::FilledRect, 720, 960, 0, 375},
      {"lblProgress", ElementKind::Label, 720, 1000, 6015, 255},
      {"lblCaption", ElementKind::Label, 0, 1440, 7455, 1095},
      {"Shape2", ElementKind::OutlineRect, 720, 960, 6000, 375},
      {"lblProgressText", ElementKind::Label, 720, 720, 6015, 255},
  };
  const Form f = MakeProgressForm();
  EXPECT_EQ(f.name, "frmProgress");
  EXPECT_EQ(f.width, 7455);
  EXPECT_EQ(f.height, 1935);
  ASSERT_EQ(f.elements.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const FormElement& e = f.elements[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(e.name, c.name);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.left, c.left);
    EXPECT_EQ(e.top, c.top);
    EXPECT_EQ(e.width, c.width);
    EXPECT_EQ(e.height, c.height);
    EXPECT_TRUE(e.visible);
  }
  const FormElement* shape1 = f.Find("Shape1");
  EXPECT_TRUE(shape1->filled && shape1->bordered);
  EXPECT_EQ(shape1->fillColor, RgbColor(0xFFFFC0));
  EXPECT_EQ(shape1->borderColor, RgbColor(0x808080));
  EXPECT_EQ(f.Find("recProgress")->fillColor, RgbColor(0xC0C0FF));
  EXPECT_FALSE(f.Find("recProgress")->bordered);
  EXPECT_FALSE(f.Find("Shape2")->filled);
  EXPECT_EQ(f.Find("Shape2")->borderColor, RgbColor(0x808080));
  EXPECT_EQ(f.Find("Label2")->textColor, RgbColor(0x808080));
  EXPECT_EQ(f.Find("Label1")->textColor, RgbColor(0x000040));
  EXPECT_EQ(f.Find("lblCaption")->textColor, RgbColor(0x000040));
  EXPECT_EQ(f.Find("lblProgress")->textColor, kStandardTextColor);
  EXPECT_EQ(f.Find("lblProgress")->text, "0%");
  for (const char* big : {"Label1", "Label2", "lblCaption"}) {
    SCOPED_TRACE(big);
    EXPECT_EQ(f.Find(big)->font.face, "Tahoma");
    EXPECT_DOUBLE_EQ(f.Find(big)->font.points, 15.75);
    EXPECT_EQ(f.Find(big)->font.weight, 700);
    EXPECT_EQ(f.Find(big)->align, TextAlign::Center);
  }
  EXPECT_DOUBLE_EQ(f.Find("lblProgress")->font.points, 9.75);
  EXPECT_EQ(f.Find("lblProgress")->font.weight, 700);
  EXPECT_TRUE(f.Find("lblProgressText")->font.IsStandard());
  EXPECT_EQ(f.Find("lblProgressText")->align, TextAlign::Left);
  EXPECT_EQ(f.Find("lblProgressText")->textColor, kStandardTextColor);
}

TEST(FormGeometry, TwipsBecomePixelsAtTheScreensDpi) {
  struct Case {
    std::int32_t twips;
    int dpi;
    int pixels;
  };
  const Case cases[] = {{7455, 96, 497},  {7575, 96, 505}, {1935, 96, 129},  {6000, 96, 400},
                        {60, 96, 4},      {2220, 96, 148}, {15, 96, 1},      {7, 96, 0},
                        {8, 96, 1},       {0, 96, 0},      {7455, 120, 621}, {1935, 120, 161},
                        {7455, 144, 746}, {6000, 192, 800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.twips) + " twips at " + std::to_string(c.dpi));
    EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels);
  }
  EXPECT_EQ(PointsToPixels(15.75, 96), 21);
  EXPECT_EQ(PointsToPixels(9.75, 96), 13);
  EXPECT_EQ(PointsToPixels(8, 96), 11);
}

}  // namespace
}  // namespace zarn

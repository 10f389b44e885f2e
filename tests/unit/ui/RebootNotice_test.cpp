// The shutdown notice: its two texts, its fixed title, its design, and that the modal display
// ends by itself 7000 ms after the window was created.
#include <gtest/gtest.h>

#include "platform/headless/headless_toolkit.h"
#include "ui/shutdown_notice_form.h"

namespace zarn {
namespace {

using headless::EventKind;
using headless::ScopedHeadlessToolkit;

constexpr char kTitle[] = "Automatisches Programm - Update";
constexpr char kRestart[] = "Ihr Computer wird in k\xFCrze neu gestartet.";
constexpr char kShutdown[] =
    "Ihr Computer wird in k\xFCrze heruntergefahren. Sie k\xF6nnen diesen anschlie\xDF"
    "end wieder neu starten.";

TEST(RebootNotice, ShowsItsTextForSevenSecondsAndClosesItself) {
  struct Case {
    const char* name;
    bool isReboot;
    const char* caption;
  };
  const Case cases[] = {
      {"restart", true, kRestart},
      {"shutdown", false, kShutdown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedHeadlessToolkit ui;
    // Whatever the client's language, the title stays German: the notice is given no texts.
    ShowShutdownNotice(c.isReboot);

    const auto* created = ui->Find(EventKind::Created, "frmReboot");
    const auto* modal = ui->Find(EventKind::ShownModal, "frmReboot");
    const auto* painted = ui->Find(EventKind::Painted, "frmReboot");
    const auto* fired = ui->Find(EventKind::TimerFired, "frmReboot");
    const auto* closed = ui->Find(EventKind::Closed, "frmReboot");
    ASSERT_TRUE(created && modal && painted && fired && closed);
    EXPECT_EQ(created->atMs, 0);
    EXPECT_EQ(painted->atMs, 0) << "shown at once";
    EXPECT_EQ(fired->timer, "Timer1");
    EXPECT_EQ(fired->atMs, 7000);
    EXPECT_EQ(closed->atMs - created->atMs, 7000);
    EXPECT_TRUE(ui->OpenFormNames().empty());
    // Shown modally, once, and closed exactly once.
    int modals = 0, closes = 0, timers = 0;
    for (const auto& e : ui->Events()) {
      modals += e.kind == EventKind::ShownModal;
      closes += e.kind == EventKind::Closed;
      timers += e.kind == EventKind::TimerFired;
    }
    EXPECT_EQ(modals, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(timers, 1);
    // The load handler chose the text before the window was created; the painting shows it.
    for (const auto* e : {created, painted}) {
      const Form& f = e->state;
      EXPECT_EQ(f.Find("lblCaption")->text, c.caption);
      EXPECT_EQ(f.Find("Label1")->text, kTitle);
      EXPECT_EQ(f.Find("Label2")->text, kTitle);
    }
  }
}

TEST(RebootNotice, TheFlagChoosesTheText) {
  struct Case {
    bool flag;
    const char* caption;
  };
  const Case cases[] = {{true, kRestart}, {false, kShutdown}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    Form f = MakeShutdownNoticeForm();
    LoadShutdownNoticeForm(f, c.flag);
    EXPECT_EQ(f.Find("lblCaption")->text, c.caption);
  }
}

TEST(RebootNotice, DesignMatchesTheElementTable) {
  struct Case {
    const char* name;
    ElementKind kind;
    std::int32_t left, top, width, height;
    std::uint32_t color;  // fill for the shape, text colour for labels
  };
  const Case cases[] = {
      {"Shape1", ElementKind::FilledRect, 0, 0, 7575, 1935, 0xFFFFC0},
      {"Label2", ElementKind::Label, 15, 105, 7455, 615, 0x808080},
      {"Label1", ElementKind::Label, 0, 120, 7530, 615, 0x000040},
      {"lblCaption", ElementKind::Label, 240, 720, 7215, 1215, 0xFF0000},
      {"Timer1", ElementKind::Timer, 0, 0, 0, 0, 0},
  };
  const Form f = MakeShutdownNoticeForm();
  EXPECT_EQ(f.name, "frmReboot");
  EXPECT_EQ(f.width, 7575);
  EXPECT_EQ(f.height, 1935);
  EXPECT_EQ(f.backColor, SystemColor(kSysColorDesktop));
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
    if (c.kind == ElementKind::FilledRect) {
      EXPECT_EQ(e.fillColor, RgbColor(c.color));
      EXPECT_EQ(e.borderColor, RgbColor(0x808080));
      EXPECT_TRUE(e.bordered);
    } else if (c.kind == ElementKind::Label) {
      EXPECT_EQ(e.textColor, RgbColor(c.color));
      EXPECT_EQ(e.font.face, "Tahoma");
      EXPECT_DOUBLE_EQ(e.font.points, 15.75);
      EXPECT_EQ(e.font.weight, 700);
      EXPECT_EQ(e.align, TextAlign::Center);
    }
  }
  EXPECT_EQ(f.Find("Timer1")->intervalMs, 7000u);
  // The caption box ends at the window's lower edge.
  EXPECT_EQ(f.Find("lblCaption")->top + f.Find("lblCaption")->height, f.height);
}

}  // namespace
}  // namespace zarn

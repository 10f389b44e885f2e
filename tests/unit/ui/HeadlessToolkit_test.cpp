// The headless toolkit itself: the wall clock for a run without a display, the list of open
// forms, and message boxes answered from a script through the seam's MessageBoxA.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/headless/headless_toolkit.h"
#include "platform/win32api.h"

namespace zarn {
namespace {

using headless::ClockKind;
using headless::EventKind;
using headless::HeadlessToolkit;
using headless::ScopedHeadlessToolkit;

Form TimedForm(const char* name, std::uint32_t intervalMs) {
  Form f;
  f.name = name;
  f.width = 1500;
  f.height = 1500;
  FormElement timer;
  timer.name = "Timer1";
  timer.kind = ElementKind::Timer;
  timer.intervalMs = intervalMs;
  f.elements.push_back(timer);
  return f;
}

TEST(HeadlessToolkit, RealClockModalWaitsForTheTimer) {
  HeadlessToolkit ui(ClockKind::Real, false);
  int fired = 0;
  Form f = TimedForm("frmTimed", 300);
  f.elements[0].onTimer = [&] {
    ++fired;
    ui.Close(f);
  };
  const auto start = std::chrono::steady_clock::now();
  ui.Create(f);
  ui.ShowModal(f);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
  EXPECT_EQ(fired, 1);
  EXPECT_GE(elapsed, 300);
  EXPECT_LT(elapsed, 3000);
  const auto* created = ui.Find(EventKind::Created, "frmTimed");
  const auto* closed = ui.Find(EventKind::Closed, "frmTimed");
  ASSERT_TRUE(created && closed);
  EXPECT_GE(closed->atMs - created->atMs, 300);
  EXPECT_TRUE(ui.OpenFormNames().empty());
}

TEST(HeadlessToolkit, TimersRepeatUntilTheirWindowCloses) {
  HeadlessToolkit ui(ClockKind::Simulated, false);
  int fired = 0;
  Form f = TimedForm("frmTimed", 250);
  f.elements[0].onTimer = [&] {
    if (++fired == 3) ui.Close(f);
  };
  ui.Create(f);
  ui.ShowModal(f);
  EXPECT_EQ(fired, 3);
  EXPECT_EQ(ui.NowMs(), 750);
}

TEST(HeadlessToolkit, ModalWithoutTimerDoesNotHang) {
  HeadlessToolkit ui(ClockKind::Simulated, false);
  Form f;
  f.name = "frmStill";
  ui.Create(f);
  ui.ShowModal(f);
  EXPECT_EQ(ui.NowMs(), 0);
  EXPECT_EQ(ui.OpenFormNames(), std::vector<std::string>{"frmStill"});
  ui.Close(f);
}

TEST(HeadlessToolkit, ListsOpenFormsOldestFirst) {
  HeadlessToolkit ui(ClockKind::Simulated, false);
  Form a, b;
  a.name = "frmA";
  b.name = "frmB";
  ui.Create(a);
  ui.Create(b);
  ui.Create(a);  // already open: no second window
  EXPECT_EQ(ui.OpenFormNames(), (std::vector<std::string>{"frmA", "frmB"}));
  EXPECT_EQ(ui.Displayed("frmA"), nullptr) << "not painted before it is shown";
  ui.Show(a);
  ui.DoEvents();
  ASSERT_NE(ui.Displayed("FRMA"), nullptr);
  EXPECT_EQ(ui.Displayed("frmB"), nullptr) << "created but never shown";
  ui.Close(a);
  EXPECT_EQ(ui.OpenFormNames(), std::vector<std::string>{"frmB"});
  ui.Close(b);
}

TEST(HeadlessToolkit, MessageBoxesAnswerFromTheScriptThenWithTheFirstButton) {
  ScopedHeadlessToolkit ui;
  ui->QueueAnswer(IDNO);
  struct Case {
    const char* text;
    const char* caption;
    UINT type;
    int answer;
  };
  const Case cases[] = {
      {"Wirklich?", "ZarnUpdate", MB_YESNO | MB_ICONQUESTION, IDNO},  // scripted
      {"Wirklich?", "ZarnUpdate", MB_YESNO | MB_ICONQUESTION, IDYES},
      {"Ordner fehlt", "ZarnUpdate", MB_OK | MB_ICONSTOP, IDOK},
      {"Ohne Titel", nullptr, MB_OK, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Api().MessageBoxA(nullptr, c.text, c.caption, c.type), c.answer);
    const auto& e = ui->Events().back();
    EXPECT_EQ(e.kind, EventKind::MessageBox);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.caption, c.caption != nullptr ? c.caption : "Error");
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.answer, c.answer);
  }
}

}  // namespace
}  // namespace zarn

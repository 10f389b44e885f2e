// The toolkit without a screen, in both builds. On a run without a display it prints what the
// windows show to standard error; in tests it records every state change, lets the test read
// what a form shows, answers message boxes from a script, and runs timers on a simulated clock
// so that a seven-second notice closes at once with the clock moved on by 7000 ms.
//
// Recording API, for tests of the forms and of the code that opens them:
//   ScopedHeadlessToolkit ui;             // in force until the scope ends (simulated clock)
//   ... code under test ...
//   ui->Events()                          // every Created / Shown / ShownModal / Painted /
//                                         // TimerFired / Closed / MessageBox, in order, each
//                                         // with the form's name, the clock time (atMs) and,
//                                         // but for MessageBox, the form's model at that moment
//   ui->Displayed("frmReboot")            // what an open form shows now (its last painting)
//   ui->Model("frmProgress")              // an open form's model, painted or not
//   ui->Find(EventKind::Closed, "frmReboot")  // the first such event, or nullptr
//   ui->QueueAnswer(IDNO)                 // the next message box answers IDNO; with nothing
//                                         // queued a box answers its first button (IDOK/IDYES)
//   ui->NowMs()                           // the toolkit's clock
// While the scope lasts, Api().MessageBoxA goes to this toolkit as well, on both builds.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit.h"
#include "platform/win32api.h"

namespace zarn::headless {

enum class ClockKind {
  Real,       // timers wait for the wall clock (a run without a display)
  Simulated,  // a modal display moves the clock straight to the next timer
};

enum class EventKind { Created, Shown, ShownModal, Painted, TimerFired, Closed, MessageBox };

const char* EventKindName(EventKind kind);

struct Event {
  EventKind kind = EventKind::Created;
  std::string form;       // the form's name; empty for a message box
  std::int64_t atMs = 0;  // the toolkit's clock when it happened
  Form state;             // the form's model then (not for MessageBox)
  std::string timer;      // TimerFired: the timer element's name
  // MessageBox only.
  std::string text;
  std::string caption;
  unsigned type = 0;
  int answer = 0;
};

class HeadlessToolkit : public Toolkit {
 public:
  explicit HeadlessToolkit(ClockKind clock = ClockKind::Real, bool print = true);
  ~HeadlessToolkit() override;

  void Create(Form& form) override;
  void Show(Form& form) override;
  void ShowModal(Form& form) override;
  void Invalidate(Form& form) override;
  void Close(Form& form) override;
  std::vector<std::string> OpenFormNames() override;
  void DoEvents() override;
  int AskMessageBox(const std::string& text, const std::string& caption, unsigned type) override;

  const std::vector<Event>& Events() const { return events_; }
  // The first event of that kind for that form (any case of the name), or nullptr.
  const Event* Find(EventKind kind, const std::string& form) const;
  // What the open form shows now: its model as last painted. nullptr when the form is not open
  // or has not been painted yet.
  const Form* Displayed(const std::string& form) const;
  // The open form's model, including changes not painted yet. nullptr when not open.
  const Form* Model(const std::string& form) const;
  void QueueAnswer(int answer) { answers_.push_back(answer); }
  std::int64_t NowMs() const;

 private:
  struct Window;
  Window* Lookup(const Form& form);
  const Window* Lookup(const std::string& name) const;
  void Record(EventKind kind, const Window& w);
  void FireDueTimers();
  void Paint(Window& w);
  void Print(const std::string& line) const;

  ClockKind clock_;
  bool print_;
  std::chrono::steady_clock::time_point start_;
  std::int64_t simulatedMs_ = 0;
  std::vector<std::unique_ptr<Window>> windows_;  // oldest first
  std::vector<Event> events_;
  std::deque<int> answers_;
};

// Selects a headless toolkit (simulated clock, quiet unless asked) in-process for the scope's
// length, and sends Api().MessageBoxA to it.
class ScopedHeadlessToolkit {
 public:
  explicit ScopedHeadlessToolkit(ClockKind clock = ClockKind::Simulated, bool print = false);
  ~ScopedHeadlessToolkit();
  ScopedHeadlessToolkit(const ScopedHeadlessToolkit&) = delete;
  ScopedHeadlessToolkit& operator=(const ScopedHeadlessToolkit&) = delete;

  HeadlessToolkit& operator*() { return toolkit_; }
  HeadlessToolkit* operator->() { return &toolkit_; }

 private:
  HeadlessToolkit toolkit_;
  ScopedToolkit selection_;
  decltype(Win32Api::MessageBoxA) savedMessageBox_;
};

}  // namespace zarn::headless

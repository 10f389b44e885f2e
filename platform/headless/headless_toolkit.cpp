#include "platform/headless/headless_toolkit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <thread>

namespace zarn::headless {

struct HeadlessToolkit::Window {
  Form* form = nullptr;
  bool shown = false;
  bool dirty = true;
  bool painted = false;
  Form displayed;
  std::int64_t createdAtMs = 0;
  std::map<std::string, std::int64_t> timerDue;  // timer element name -> next due time
  std::map<std::string, std::string> printed;    // label name -> text last printed
};

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const char* AnswerName(int answer) {
  switch (answer) {
    case IDOK:
      return "OK";
    case IDYES:
      return "Yes";
    case IDNO:
      return "No";
    default:
      return "?";
  }
}

}  // namespace

const char* EventKindName(EventKind kind) {
  switch (kind) {
    case EventKind::Created:
      return "Created";
    case EventKind::Shown:
      return "Shown";
    case EventKind::ShownModal:
      return "ShownModal";
    case EventKind::Painted:
      return "Painted";
    case EventKind::TimerFired:
      return "TimerFired";
    case EventKind::Closed:
      return "Closed";
    case EventKind::MessageBox:
      return "MessageBox";
  }
  return "?";
}

HeadlessToolkit::HeadlessToolkit(ClockKind clock, bool print)
    : clock_(clock), print_(print), start_(std::chrono::steady_clock::now()) {}

HeadlessToolkit::~HeadlessToolkit() = default;

std::int64_t HeadlessToolkit::NowMs() const {
  if (clock_ == ClockKind::Simulated) return simulatedMs_;
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start_)
      .count();
}

HeadlessToolkit::Window* HeadlessToolkit::Lookup(const Form& form) {
  for (auto& w : windows_) {
    if (w->form == &form) return w.get();
  }
  return nullptr;
}

const HeadlessToolkit::Window* HeadlessToolkit::Lookup(const std::string& name) const {
  const std::string wanted = Lower(name);
  for (const auto& w : windows_) {
    if (Lower(w->form->name) == wanted) return w.get();
  }
  return nullptr;
}

void HeadlessToolkit::Record(EventKind kind, const Window& w) {
  Event e;
  e.kind = kind;
  e.form = w.form->name;
  e.atMs = NowMs();
  e.state = *w.form;
  events_.push_back(std::move(e));
}

void HeadlessToolkit::Print(const std::string& line) const {
  if (!print_) return;
  std::fprintf(stderr, "%s\n", ConsoleText(line).c_str());
  std::fflush(stderr);
}

void HeadlessToolkit::Create(Form& form) {
  if (Lookup(form) != nullptr) return;
  auto w = std::make_unique<Window>();
  w->form = &form;
  w->createdAtMs = NowMs();
  for (const FormElement& e : form.elements) {
    if (e.kind == ElementKind::Timer && e.intervalMs > 0 && e.onTimer) {
      w->timerDue[e.name] = w->createdAtMs + e.intervalMs;
    }
  }
  windows_.push_back(std::move(w));
  Record(EventKind::Created, *windows_.back());
}

void HeadlessToolkit::Show(Form& form) {
  Window* w = Lookup(form);
  if (w == nullptr) return;
  w->shown = true;
  w->dirty = true;
  Record(EventKind::Shown, *w);
}

void HeadlessToolkit::ShowModal(Form& form) {
  Window* w = Lookup(form);
  if (w == nullptr) return;
  w->shown = true;
  w->dirty = true;
  Record(EventKind::ShownModal, *w);
  for (;;) {
    DoEvents();
    if (Lookup(form) == nullptr) return;
    std::int64_t next = -1;
    for (const auto& other : windows_) {
      for (const auto& [name, due] : other->timerDue) {
        if (next < 0 || due < next) next = due;
      }
    }
    if (next < 0) {
      // Nobody can close a window without a screen, and no timer will: return rather than
      // hang the program.
      Print("[" + form.name + "] modal display without a timer ends at once");
      return;
    }
    if (clock_ == ClockKind::Simulated) {
      simulatedMs_ = std::max(simulatedMs_, next);
    } else {
      const std::int64_t wait = next - NowMs();
      if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
  }
}

void HeadlessToolkit::Invalidate(Form& form) {
  if (Window* w = Lookup(form)) w->dirty = true;
}

void HeadlessToolkit::Close(Form& form) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if ((*it)->form != &form) continue;
    Record(EventKind::Closed, **it);
    Print("[" + form.name + "] closed after " + std::to_string(NowMs() - (*it)->createdAtMs) +
          " ms");
    windows_.erase(it);
    return;
  }
}

std::vector<std::string> HeadlessToolkit::OpenFormNames() {
  std::vector<std::string> names;
  for (const auto& w : windows_) names.push_back(w->form->name);
  return names;
}

void HeadlessToolkit::FireDueTimers() {
  const std::int64_t now = NowMs();
  // A handler may close its window (and so end the timer): look the window up again each time.
  for (bool fired = true; fired;) {
    fired = false;
    for (auto& w : windows_) {
      for (auto& [name, due] : w->timerDue) {
        if (due > now) continue;
        const FormElement* timer = w->form->Find(name);
        if (timer == nullptr) continue;
        due += timer->intervalMs;  // a timer repeats until its window closes
        Event e;
        e.kind = EventKind::TimerFired;
        e.form = w->form->name;
        e.atMs = now;
        e.state = *w->form;
        e.timer = name;
        events_.push_back(std::move(e));
        const std::function<void()> handler = timer->onTimer;
        handler();
        fired = true;
        break;
      }
      if (fired) break;
    }
  }
}

void HeadlessToolkit::Paint(Window& w) {
  w.displayed = *w.form;
  w.painted = true;
  w.dirty = false;
  Record(EventKind::Painted, w);
  // A console line for each visible label whose text changed; a label that repeats the text of
  // one in front of it (the grey title edge behind the title) says nothing new.
  const std::vector<FormElement>& elements = w.form->elements;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const FormElement& e = elements[i];
    if (e.kind != ElementKind::Label) continue;
    if (!e.visible) {
      w.printed.erase(e.name);
      continue;
    }
    const bool repeated = std::any_of(elements.begin() + i + 1, elements.end(), [&](auto& f) {
      return f.kind == ElementKind::Label && f.visible && f.text == e.text;
    });
    if (repeated) continue;
    auto it = w.printed.find(e.name);
    if (it != w.printed.end() && it->second == e.text) continue;
    w.printed[e.name] = e.text;
    Print("[" + w.form->name + "] " + e.name + ": " + e.text);
  }
}

void HeadlessToolkit::DoEvents() {
  FireDueTimers();
  for (auto& w : windows_) {
    if (w->shown && w->dirty) Paint(*w);
  }
}

int HeadlessToolkit::AskMessageBox(const std::string& text, const std::string& caption,
                                   unsigned type) {
  int answer = (type & 0xF) == MB_YESNO ? IDYES : IDOK;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  Event e;
  e.kind = EventKind::MessageBox;
  e.atMs = NowMs();
  e.text = text;
  e.caption = caption;
  e.type = type;
  e.answer = answer;
  events_.push_back(std::move(e));
  Print("[MessageBox] " + caption + ": " + text + " -> " + AnswerName(answer));
  return answer;
}

const Event* HeadlessToolkit::Find(EventKind kind, const std::string& form) const {
  const std::string wanted = Lower(form);
  for (const Event& e : events_) {
    if (e.kind == kind && Lower(e.form) == wanted) return &e;
  }
  return nullptr;
}

const Form* HeadlessToolkit::Displayed(const std::string& form) const {
  const Window* w = Lookup(form);
  return w != nullptr && w->painted ? &w->displayed : nullptr;
}

const Form* HeadlessToolkit::Model(const std::string& form) const {
  const Window* w = Lookup(form);
  return w != nullptr ? w->form : nullptr;
}

ScopedHeadlessToolkit::ScopedHeadlessToolkit(ClockKind clock, bool print)
    : toolkit_(clock, print), selection_(toolkit_), savedMessageBox_(Api().MessageBoxA) {
  Api().MessageBoxA = [this](HWND, LPCSTR text, LPCSTR caption, UINT type) {
    return toolkit_.AskMessageBox(text != nullptr ? text : "",
                                  caption != nullptr ? caption : "Error", type);
  };
}

ScopedHeadlessToolkit::~ScopedHeadlessToolkit() { Api().MessageBoxA = savedMessageBox_; }

}  // namespace zarn::headless

// The window toolkit of the host build with a display: FLTK 1.3 windows painted from the form's
// model, built as a module of its own (toolkit_module.h) that the program opens on first use. A
// form is a borderless override-redirect window (no window manager frame, no task bar entry),
// centred on the screen; timers are FLTK timeouts; a modal display waits in Fl::wait() until the
// window is gone; pending messages go through Fl::check().
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdlib>
#include <memory>
#include <type_traits>
#include <vector>

#include "hostpath.h"
#include "platform/toolkit.h"
#include "toolkit_module.h"
#include "wintypes.h"

namespace zarn {
namespace {

// Tahoma is asked for by name; fontconfig answers with a sans-serif of similar size (DejaVu Sans
// here) where Tahoma is not installed. "B" asks FLTK for the bold face.
constexpr Fl_Font kTahomaBold = FL_FREE_FONT;
// The host's standard label font: Helvetica (fontconfig's sans) at 8 points, the size of the
// Windows build's standard font, so both builds lay the progress line out alike.
constexpr double kStandardFontPoints = 8.0;

// Desktop, window face and label text of the classic Windows scheme, for the system colours.
std::uint32_t SystemRgb(int index) {
  switch (index) {
    case kSysColorDesktop:
      return 0x3A6EA5;
    case kSysColorButtonFace:
      return 0xD4D0C8;
    default:
      return 0x000000;
  }
}

void SetColor(const FormColor& c) {
  const std::uint32_t rgb = c.systemIndex >= 0 ? SystemRgb(c.systemIndex) : c.rgb;
  fl_color(static_cast<uchar>((rgb >> 16) & 0xFF), static_cast<uchar>((rgb >> 8) & 0xFF),
           static_cast<uchar>(rgb & 0xFF));
}

// The logical DPI of the desktop (Xft.dpi), else 96: the physical size an X server reports is
// often made up (Xvfb's is), and desktops scale by Xft.dpi.
int ScreenDpi() {
  if (const char* xft = ::XGetDefault(fl_display, "Xft", "dpi")) {
    const int dpi = std::atoi(xft);
    if (dpi >= 48 && dpi <= 480) return dpi;
  }
  return 96;
}

void PaintForm(const Form& form, int dpi, int width, int height) {
  auto px = [dpi](std::int32_t twips) { return TwipsToPixels(twips, dpi); };
  SetColor(form.backColor);
  fl_rectf(0, 0, width, height);
  for (const FormElement& e : form.elements) {
    if (!e.visible || e.kind == ElementKind::Timer) continue;
    const int x = px(e.left);
    const int y = px(e.top);
    const int w = px(e.left + e.width) - x;
    const int h = px(e.top + e.height) - y;
    if (w <= 0 || h <= 0) continue;  // an empty bar draws nothing
    switch (e.kind) {
      case ElementKind::FilledRect:
      case ElementKind::OutlineRect:
        if (e.kind == ElementKind::FilledRect && e.filled) {
          SetColor(e.fillColor);
          fl_rectf(x, y, w, h);
        }
        if (e.bordered) {
          SetColor(e.borderColor);
          fl_rect(x, y, w, h);  // one pixel wide, inside the shape's box
        }
        break;
      case ElementKind::Label: {
        if (e.font.IsStandard()) {
          fl_font(FL_HELVETICA, PointsToPixels(kStandardFontPoints, dpi));
        } else {
          fl_font(e.font.weight >= 700 ? kTahomaBold : FL_HELVETICA,
                  PointsToPixels(e.font.points, dpi));
        }
        SetColor(e.textColor);
        Fl_Align align = FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP;
        if (e.align == TextAlign::Left) align |= FL_ALIGN_LEFT;
        fl_push_clip(x, y, w, h);
        // draw_symbols off: "@" in a file name is text, not an FLTK symbol.
        fl_draw(posix::AnsiToUtf8(e.text).c_str(), x, y, w, h, align, nullptr, 0);
        fl_pop_clip();
        break;
      }
      case ElementKind::Timer:
        break;
    }
  }
}

class FormWindow : public Fl_Double_Window {
 public:
  FormWindow(const Form& form, int dpi, int x, int y, int w, int h)
      : Fl_Double_Window(x, y, w, h), form_(form), dpi_(dpi) {}
  void draw() override { PaintForm(form_, dpi_, w(), h()); }
  // The windows handle no input.
  int handle(int event) override {
    switch (event) {
      case FL_PUSH:
      case FL_RELEASE:
      case FL_KEYBOARD:
      case FL_SHORTCUT:
        return 1;
      default:
        return Fl_Double_Window::handle(event);
    }
  }

 private:
  const Form& form_;
  int dpi_;
};

class FltkToolkit : public Toolkit {
 public:
  FltkToolkit() : dpi_(ScreenDpi()) { Fl::set_font(kTahomaBold, "BTahoma"); }
  ~FltkToolkit() override {
    while (!windows_.empty()) Close(*windows_.front()->form);
  }

  void Create(Form& form) override {
    if (Find(form) != nullptr) return;
    const int width = TwipsToPixels(form.width, dpi_);
    const int height = TwipsToPixels(form.height, dpi_);
    int sx = 0, sy = 0, sw = 0, sh = 0;
    Fl::screen_xywh(sx, sy, sw, sh, 0);
    auto w = std::make_unique<Window>();
    w->form = &form;
    w->window = std::make_unique<FormWindow>(form, dpi_, sx + (sw - width) / 2,
                                             sy + (sh - height) / 2, width, height);
    w->window->end();
    w->window->clear_border();
    w->window->set_override();
    // Escape and the window manager's close do nothing: the notice cannot be cancelled.
    w->window->callback([](Fl_Widget*, void*) {});
    w->window->label(form.name.c_str());
    for (const FormElement& e : form.elements) {
      if (e.kind == ElementKind::Timer && e.intervalMs > 0 && e.onTimer) {
        w->timers.push_back(std::make_unique<Timer>(Timer{this, &form, e.name, e.intervalMs}));
        Fl::add_timeout(e.intervalMs / 1000.0, &FltkToolkit::OnTimeout, w->timers.back().get());
      }
    }
    windows_.push_back(std::move(w));
  }

  void Show(Form& form) override {
    if (Window* w = Find(form)) w->window->show();
  }

  void ShowModal(Form& form) override {
    Window* w = Find(form);
    if (w == nullptr) return;
    w->window->show();
    while (Find(form) != nullptr) {
      if (Fl::wait() < 0) return;  // the display is gone
    }
  }

  void Invalidate(Form& form) override {
    if (Window* w = Find(form)) w->window->redraw();
  }

  void Close(Form& form) override {
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
      if ((*it)->form != &form) continue;
      std::unique_ptr<Window> w = std::move(*it);
      windows_.erase(it);
      for (const auto& t : w->timers) Fl::remove_timeout(&FltkToolkit::OnTimeout, t.get());
      w->window->hide();
      w.reset();
      // Sent now, so the window is gone from the screen before the caller goes on.
      ::XSync(fl_display, False);
      return;
    }
  }

  std::vector<std::string> OpenFormNames() override {
    std::vector<std::string> names;
    for (const auto& w : windows_) names.push_back(w->form->name);
    return names;
  }

  void DoEvents() override {
    Fl::check();
    Fl::flush();
    // Wait until the server has drawn it: the caller may sleep right after.
    ::XSync(fl_display, False);
  }

  int AskMessageBox(const std::string& text, const std::string& caption, unsigned type) override {
    fl_message_title(posix::AnsiToUtf8(caption).c_str());
    const unsigned icon = type & 0xF0;
    fl_message_icon()->label(icon == MB_ICONQUESTION      ? "?"
                             : icon == MB_ICONEXCLAMATION ? "!"
                             : icon == MB_ICONERROR       ? "X"
                                                          : "i");
    const std::string utf8 = posix::AnsiToUtf8(text);
    if ((type & 0xF) == MB_YESNO) {
      // German buttons, as the system's own boxes show them to these users; Escape answers No.
      return fl_choice("%s", "Nein", "Ja", nullptr, utf8.c_str()) == 1 ? IDYES : IDNO;
    }
    fl_message("%s", utf8.c_str());
    return IDOK;
  }

 private:
  struct Timer {
    FltkToolkit* toolkit;
    Form* form;
    std::string element;
    std::uint32_t intervalMs;
  };
  struct Window {
    Form* form = nullptr;
    std::unique_ptr<FormWindow> window;
    std::vector<std::unique_ptr<Timer>> timers;
  };

  Window* Find(const Form& form) {
    for (auto& w : windows_) {
      if (w->form == &form) return w.get();
    }
    return nullptr;
  }

  static void OnTimeout(void* data) {
    auto* t = static_cast<Timer*>(data);
    const FormElement* e = t->form->Find(t->element);
    if (e == nullptr || !e->onTimer) return;
    // Again after the interval, until the handler closes the window (which removes it).
    Fl::repeat_timeout(t->intervalMs / 1000.0, &FltkToolkit::OnTimeout, data);
    const std::function<void()> handler = e->onTimer;  // the handler may end this Timer
    handler();
  }

  int dpi_;
  std::vector<std::unique_ptr<Window>> windows_;  // oldest first
};

}  // namespace

}  // namespace zarn

extern "C" zarn::Toolkit* ZarnMakeFltkToolkit() {
  // Opened here first: FLTK ends the process when it cannot reach the display.
  Display* display = ::XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  fl_open_display(display);
  return new zarn::FltkToolkit();
}

// The program looks the entry up by name and calls it through this type.
static_assert(std::is_same_v<decltype(&ZarnMakeFltkToolkit), zarn::posix::MakeToolkitEntry>);

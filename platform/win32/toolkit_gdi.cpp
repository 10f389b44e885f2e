// The window toolkit of the Windows build: plain Win32 windows painted with GDI. A form is a
// borderless popup (WS_POPUP) kept out of the task bar (WS_EX_TOOLWINDOW), centred on the
// screen, painted from its model on WM_PAINT; its timers are SetTimer timers; a modal display is
// a message loop that ends when the window is gone; pending messages go through PeekMessage.
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/headless/headless_toolkit.h"
#include "platform/toolkit.h"
#include "lazy_imports.h"
#include "resource.h"

namespace zarn {
namespace {

namespace lazy = win32::lazy;

constexpr char kClassName[] = "ZarnUpdateForm";

// Owners of the GDI objects a painting makes, so no path leaks one.
struct DeleteGdiObject {
  void operator()(HGDIOBJ object) const { lazy::DeleteObject(object); }
};
using GdiObject = std::unique_ptr<std::remove_pointer<HGDIOBJ>::type, DeleteGdiObject>;

struct DeleteMemoryDc {
  void operator()(HDC dc) const { lazy::DeleteDC(dc); }
};
using MemoryDc = std::unique_ptr<std::remove_pointer<HDC>::type, DeleteMemoryDc>;

// Selects an object into a DC for the scope's length.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), old_(lazy::SelectObject(dc, object)) {}
  ~Selected() { lazy::SelectObject(dc_, old_); }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

int ScreenDpi() {
  HDC screen = lazy::GetDC(nullptr);
  const int dpi = screen != nullptr ? lazy::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) lazy::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

COLORREF ToColorRef(const FormColor& c) {
  if (c.systemIndex >= 0) return lazy::GetSysColor(c.systemIndex);
  return RGB((c.rgb >> 16) & 0xFF, (c.rgb >> 8) & 0xFF, c.rgb & 0xFF);
}

void PaintForm(HDC dc, const Form& form, int dpi, const RECT& client) {
  auto px = [dpi](std::int32_t twips) { return TwipsToPixels(twips, dpi); };
  {
    GdiObject back(lazy::CreateSolidBrush(ToColorRef(form.backColor)));
    lazy::FillRect(dc, &client, static_cast<HBRUSH>(back.get()));
  }
  lazy::SetBkMode(dc, TRANSPARENT);
  for (const FormElement& e : form.elements) {
    if (!e.visible || e.kind == ElementKind::Timer) continue;
    const RECT box = {px(e.left), px(e.top), px(e.left) + px(e.width), px(e.top) + px(e.height)};
    if (box.right <= box.left || box.bottom <= box.top) continue;  // an empty bar draws nothing
    switch (e.kind) {
      case ElementKind::FilledRect:
      case ElementKind::OutlineRect:
        if (e.kind == ElementKind::FilledRect && e.filled) {
          GdiObject fill(lazy::CreateSolidBrush(ToColorRef(e.fillColor)));
          lazy::FillRect(dc, &box, static_cast<HBRUSH>(fill.get()));
        }
        if (e.bordered) {
          // One pixel wide, inside the shape's box.
          GdiObject border(lazy::CreateSolidBrush(ToColorRef(e.borderColor)));
          lazy::FrameRect(dc, &box, static_cast<HBRUSH>(border.get()));
        }
        break;
      case ElementKind::Label: {
        GdiObject font;
        HGDIOBJ useFont = lazy::GetStockObject(DEFAULT_GUI_FONT);
        if (!e.font.IsStandard()) {
          font.reset(lazy::CreateFontA(-PointsToPixels(e.font.points, dpi), 0, 0, 0, e.font.weight,
                                       FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                       DEFAULT_PITCH | FF_DONTCARE, e.font.face.c_str()));
          if (font) useFont = font.get();
        }
        Selected selectFont(dc, useFont);
        lazy::SetTextColor(dc, ToColorRef(e.textColor));
        // Texts come from files and name files: an "&" is shown as it stands (DT_NOPREFIX).
        UINT format = DT_TOP | DT_WORDBREAK | DT_NOPREFIX;
        format |= e.align == TextAlign::Center ? DT_CENTER : DT_LEFT;
        const int saved = lazy::SaveDC(dc);
        lazy::IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
        RECT textBox = box;
        lazy::DrawTextA(dc, e.text.c_str(), static_cast<int>(e.text.size()), &textBox, format);
        lazy::RestoreDC(dc, saved);
        break;
      }
      case ElementKind::Timer:
        break;
    }
  }
}

class GdiToolkit : public Toolkit {
 public:
  GdiToolkit() : dpi_(ScreenDpi()) {}
  ~GdiToolkit() override {
    while (!windows_.empty()) Close(*windows_.front()->form);
  }

  static bool RegisterFormClass() {
    WNDCLASSA wc = {};
    if (lazy::GetClassInfoA(::GetModuleHandleA(nullptr), kClassName, &wc)) return true;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &GdiToolkit::WindowProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.hCursor = lazy::LoadCursor(nullptr, IDC_ARROW);
    // The program's icon, where the exe carries it; a borderless window out of the task bar
    // shows it nowhere.
    wc.hIcon = lazy::LoadIconA(wc.hInstance, MAKEINTRESOURCEA(IDI_ZARNUPDATE));
    wc.lpszClassName = kClassName;
    return lazy::RegisterClassA(&wc) != 0;
  }

  void Create(Form& form) override {
    if (Find(form) != nullptr) return;
    const int width = TwipsToPixels(form.width, dpi_);
    const int height = TwipsToPixels(form.height, dpi_);
    const int left = (lazy::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (lazy::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    auto w = std::make_unique<Window>();
    w->toolkit = this;
    w->form = &form;
    w->hwnd = lazy::CreateWindowExA(WS_EX_TOOLWINDOW, kClassName, form.name.c_str(), WS_POPUP, left,
                                    top, width, height, nullptr, nullptr,
                                    ::GetModuleHandleA(nullptr), nullptr);
    if (w->hwnd == nullptr) return;  // no window: the form stays closed and shows nothing
    lazy::SetWindowLongPtrA(w->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w.get()));
    for (std::size_t i = 0; i < form.elements.size(); ++i) {
      const FormElement& e = form.elements[i];
      if (e.kind == ElementKind::Timer && e.intervalMs > 0 && e.onTimer) {
        lazy::SetTimer(w->hwnd, i + 1, e.intervalMs, nullptr);
      }
    }
    windows_.push_back(std::move(w));
  }

  void Show(Form& form) override {
    if (Window* w = Find(form)) lazy::ShowWindow(w->hwnd, SW_SHOW);
  }

  void ShowModal(Form& form) override {
    Window* w = Find(form);
    if (w == nullptr) return;
    lazy::ShowWindow(w->hwnd, SW_SHOW);
    lazy::UpdateWindow(w->hwnd);
    MSG msg;
    while (Find(form) != nullptr) {
      const BOOL got = lazy::GetMessageA(&msg, nullptr, 0, 0);
      if (got == 0) {
        // WM_QUIT belongs to an outer loop: hand it back and stop waiting.
        lazy::PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      if (got == -1) return;
      lazy::TranslateMessage(&msg);
      lazy::DispatchMessageA(&msg);
    }
  }

  void Invalidate(Form& form) override {
    if (Window* w = Find(form)) lazy::InvalidateRect(w->hwnd, nullptr, FALSE);
  }

  void Close(Form& form) override {
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
      if ((*it)->form != &form) continue;
      std::unique_ptr<Window> w = std::move(*it);
      windows_.erase(it);
      for (std::size_t i = 0; i < form.elements.size(); ++i) lazy::KillTimer(w->hwnd, i + 1);
      lazy::SetWindowLongPtrA(w->hwnd, GWLP_USERDATA, 0);
      lazy::DestroyWindow(w->hwnd);
      return;
    }
  }

  std::vector<std::string> OpenFormNames() override {
    std::vector<std::string> names;
    for (const auto& w : windows_) names.push_back(w->form->name);
    return names;
  }

  void DoEvents() override {
    MSG msg;
    while (lazy::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        lazy::PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      lazy::TranslateMessage(&msg);
      lazy::DispatchMessageA(&msg);
    }
  }

  int AskMessageBox(const std::string& text, const std::string& caption, unsigned type) override {
    return lazy::MessageBoxA(nullptr, text.c_str(), caption.c_str(), type);
  }

 private:
  struct Window {
    GdiToolkit* toolkit = nullptr;
    Form* form = nullptr;
    HWND hwnd = nullptr;
  };

  Window* Find(const Form& form) {
    for (auto& w : windows_) {
      if (w->form == &form) return w.get();
    }
    return nullptr;
  }

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* w = reinterpret_cast<Window*>(lazy::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (message) {
      case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = lazy::BeginPaint(hwnd, &ps);
        if (w != nullptr) w->toolkit->Paint(hwnd, dc, *w->form);
        lazy::EndPaint(hwnd, &ps);
        return 0;
      }
      case WM_TIMER:
        if (w != nullptr && wParam >= 1 && wParam <= w->form->elements.size()) {
          // Copied: the handler may close the window, and with it end this Window.
          const std::function<void()> handler = w->form->elements[wParam - 1].onTimer;
          if (handler) handler();
        }
        return 0;
      case WM_CLOSE:
        return 0;  // the windows offer no way to close them (Alt+F4 included)
      case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;  // they handle no input
      default:
        return lazy::DefWindowProcA(hwnd, message, wParam, lParam);
    }
  }

  void Paint(HWND hwnd, HDC dc, const Form& form) {
    RECT client;
    lazy::GetClientRect(hwnd, &client);
    // Painted off screen first, so the window never shows half a picture.
    MemoryDc memory(lazy::CreateCompatibleDC(dc));
    GdiObject bitmap(lazy::CreateCompatibleBitmap(dc, client.right, client.bottom));
    if (!memory || !bitmap) {
      PaintForm(dc, form, dpi_, client);
      return;
    }
    Selected selectBitmap(memory.get(), bitmap.get());
    PaintForm(memory.get(), form, dpi_, client);
    lazy::BitBlt(dc, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
  }

  int dpi_;
  std::vector<std::unique_ptr<Window>> windows_;  // oldest first
};

// Whether this session can open windows at all (Wine without a display cannot).
bool CanOpenWindows() {
  if (!GdiToolkit::RegisterFormClass()) return false;
  HWND probe = lazy::CreateWindowExA(WS_EX_TOOLWINDOW, kClassName, "", WS_POPUP, 0, 0, 1, 1,
                                     nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
  if (probe == nullptr) return false;
  lazy::DestroyWindow(probe);
  return true;
}

}  // namespace

std::unique_ptr<Toolkit> MakePlatformToolkit() {
  if (CanOpenWindows()) return std::make_unique<GdiToolkit>();
  // Without windows the notice still lasts its seven seconds, on the wall clock.
  return std::make_unique<headless::HeadlessToolkit>(headless::ClockKind::Real, true);
}

std::string ConsoleText(const std::string& ansi) { return ansi; }

}  // namespace zarn

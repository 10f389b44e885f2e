// shutdown_canary <log file> <window title> <seconds>
// Keeps a small window open for at most <seconds> and appends one line to the log for each of:
// "ready" (its window exists), "shown" and "gone" (a top-level window with that title appears,
// disappears), "query end session" and "end session" (the session is ending), "timed out".
// Each line is written with its own open and close, since the end of a session may terminate
// the process right after its last message.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string logFile;

void Note(const char* line) {
  if (FILE* f = std::fopen(logFile.c_str(), "ab")) {
    std::fprintf(f, "%s\n", line);
    std::fclose(f);
  }
}

LRESULT CALLBACK CanaryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      Note("query end session");
      return TRUE;
    case WM_ENDSESSION:
      Note(wParam ? "end session" : "end session cancelled");
      return 0;
    default:
      return ::DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  logFile = argv[1];
  const std::string title = argv[2];
  const DWORD deadline = ::GetTickCount() + static_cast<DWORD>(std::atoi(argv[3])) * 1000;

  WNDCLASSA wc = {};
  wc.lpfnWndProc = CanaryProc;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.lpszClassName = "ZarnShutdownCanary";
  if (::RegisterClassA(&wc) == 0) return 3;
  // Visible, so that the end of the session counts it among the windows to ask.
  HWND window =
      ::CreateWindowExA(WS_EX_TOOLWINDOW, wc.lpszClassName, "canary", WS_POPUP | WS_VISIBLE, 0, 0,
                        1, 1, nullptr, nullptr, wc.hInstance, nullptr);
  if (window == nullptr) return 4;
  Note("ready");

  bool shown = false;
  while (static_cast<LONG>(::GetTickCount() - deadline) < 0) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    const bool now = ::FindWindowA(nullptr, title.c_str()) != nullptr;
    if (now != shown) Note(now ? "shown" : "gone");
    shown = now;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  Note("timed out");
  ::DestroyWindow(window);
  return 0;
}

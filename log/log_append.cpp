#include "log/log_append.h"

#include <cstdint>

#include "platform/scoped_handle.h"
#include "platform/win32api.h"

namespace zarn {
namespace {

// Another workstation that appends shares the file, so a sharing violation means a holder that
// denies writers (a workbook open in Excel, a copy in progress): asked again every 100 ms while
// the run's budget lasts, then the lines go to the spool.
constexpr DWORD kRetryPauseMs = 100;

// Appenders take turns on one byte far past any log's end (4 GiB less 2), never on the text
// itself: the byte-range lock orders the writers where the end of the file is found by the
// writer rather than by the file system, so two lines never land on the same end. Wine is such
// a place: without the turns, eight appenders there lost and tore lines. Readers of the log are
// not hindered.
constexpr DWORD kTurnOffset = 0xFFFFFFFEu;
constexpr DWORD kTurnPauseMs = 10;
// Locking needs read or write access on Windows; read access keeps the handle append-only.
// Reading the attributes through the handle decides the header without a second look-up.
constexpr DWORD kFileReadData = 0x0001;
constexpr DWORD kFileReadAttributes = 0x0080;
constexpr DWORD kErrorLockViolation = 33;

// Waits for this appender's turn while the budget lasts; false when it did not come or the file
// system offers no locks. A log whose turn did not come once in this run is asked once only.
bool TakeTurn(HANDLE file, LogRun::LogState& state, unsigned& budgetMs) {
  for (;;) {
    if (Api().LockFile(file, kTurnOffset, 0, 1, 0)) return true;
    if (Api().GetLastError() != kErrorLockViolation) return false;
    if (state.turnTimedOut || budgetMs < kTurnPauseMs) {
      // A holder of the whole file (a reader that locks what it reads) keeps the turn from
      // everyone: the line is written without it, and the run stops waiting for it.
      state.turnTimedOut = true;
      return false;
    }
    Api().Sleep(kTurnPauseMs);
    budgetMs -= kTurnPauseMs;
  }
}

// The header rule: a file the open has just made gets it, and so does one whose hidden or system
// attribute keeps it from the ordinary look-up. An existing file, even an empty one, does not.
bool NeedsHeader(HANDLE file, bool existed) {
  if (!existed) return true;
  BY_HANDLE_FILE_INFORMATION info;
  // Attributes that cannot be read count as an ordinary file's.
  if (!Api().GetFileInformationByHandle(file, &info)) return false;
  return (info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

// What the log needs before a line of its own can start: nothing when it is empty or ends with
// a line end; the LF when it ends with the CR of one; else CR LF. A writer killed in the middle of
// a line (the kernel may stop a write at a page boundary) or a power loss during an append (NTFS
// may leave a run of NUL bytes) leaves a log whose last line is cut; with the line end the cut
// line stays alone and the next whole line is never glued to it. Asked only in the turn, when
// the end seen is the end written to.
std::string MissingLineEnd(HANDLE file) {
  LONG high = 0;
  const DWORD low = Api().SetFilePointer(file, 0, &high, FILE_END);
  if (low == INVALID_SET_FILE_POINTER && Api().GetLastError() != ERROR_SUCCESS) return "";
  const std::uint64_t size = (static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low;
  if (size == 0) return "";
  LONG lastHigh = static_cast<LONG>((size - 1) >> 32);
  char last = '\n';
  DWORD read = 0;
  // A log whose end cannot be read is taken as whole: nothing is added on a guess.
  if (Api().SetFilePointer(file, static_cast<LONG>((size - 1) & 0xFFFFFFFFu), &lastHigh,
                           FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      Api().GetLastError() != ERROR_SUCCESS) {
    return "";
  }
  if (!Api().ReadFile(file, &last, 1, &read, nullptr) || read != 1) return "";
  if (last == '\n') return "";
  return last == '\r' ? "\n" : "\r\n";
}

}  // namespace

bool AppendToLog(LogRun& run, const std::string& path, const std::string& header,
                 const std::vector<std::string>& lines) {
  LogRun::LogState& state = run.Of(path);
  if (state.gaveUp) return false;
  unsigned& budgetMs = run.WaitBudgetMs();  // for held files: the run's one budget
  DWORD access = FILE_APPEND_DATA | kFileReadData | kFileReadAttributes;
  for (;;) {
    // One open, then one write per line, one close. Append-only access puts every write at the
    // end of the file in one piece, and the sharing lets the other workstations' appenders in
    // at the same time.
    ScopedHandle file(Api().CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid()) {
      // Asked before any other call, which would change the answer.
      const bool existed = Api().GetLastError() == ERROR_ALREADY_EXISTS;
      const bool withHeader = NeedsHeader(file.get(), existed);
      // Without a turn the lines are written all the same: where the file system finds the end
      // itself, the append-only write is whole without it.
      // The turn has a budget of each line's own: appenders of other workstations take it for a
      // moment each, and many such short waits are no held log. A turn that does not come at all
      // is not waited for again in this run (turnTimedOut).
      unsigned turnBudgetMs = kLogWaitBudgetMs;
      const bool turn = TakeTurn(file.get(), state, turnBudgetMs);
      const std::string lineEnd =
          turn && existed && (access & kFileReadData) != 0 ? MissingLineEnd(file.get()) : "";
      bool anyWritten = false;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string text =
            i == 0 ? lineEnd + (withHeader ? header : "") + lines[i] : lines[i];
        DWORD written = 0;
        const BOOL ok = Api().WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()),
                                        &written, nullptr);
        if (written > 0) anyWritten = true;
        // A short or failed write ends the append; what reached the file stays there.
        if (!ok || written != text.size()) break;
      }
      if (turn) Api().UnlockFile(file.get(), kTurnOffset, 0, 1, 0);
      // Nothing written at all (the share went away between open and write): kept for later.
      // A line cut short is not written again, so that the log never holds it twice.
      if (!anyWritten && !lines.empty()) {
        state.gaveUp = true;
        return false;
      }
      return true;
    }
    const DWORD error = Api().GetLastError();
    if (error == ERROR_ACCESS_DENIED && (access & kFileReadData) != 0) {
      // A share that lets the workstation write but not read still takes the lines,
      // append-only and without a turn.
      access = FILE_APPEND_DATA;
      continue;
    }
    if (error != ERROR_SHARING_VIOLATION || budgetMs < kRetryPauseMs) {
      state.gaveUp = true;
      return false;
    }
    Api().Sleep(kRetryPauseMs);
    budgetMs -= kRetryPauseMs;
  }
}

}  // namespace zarn

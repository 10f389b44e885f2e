// ShutDownSystem with the headless toolkit: the progress window goes, the notice shows the text
// for the flag it was given, and the request follows only once the notice has closed itself,
// seven seconds on (the toolkit's simulated clock).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless_toolkit.h"
#include "platform/win32api.h"
#include "system/windows_version.h"
#include "ui/language_texts.h"
#include "ui/progress.h"
#include "update/run.h"

namespace zarn {
namespace {

using headless::Event;
using headless::EventKind;

// ANSI (Windows-1252) bytes: \xFC is u-umlaut, \xF6 o-umlaut, \xDF sharp s.
const std::string kRestartText = "Ihr Computer wird in k\xFCrze neu gestartet.";
const std::string kShutdownText =
    "Ihr Computer wird in k\xFCrze heruntergefahren. Sie k\xF6nnen diesen anschlie\xDF"
    "end wieder neu starten.";

// The index of the first event of that kind for that form, or -1.
int IndexOf(const std::vector<Event>& events, EventKind kind, const std::string& form) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind == kind && events[i].form == form) return static_cast<int>(i);
  }
  return -1;
}

TEST(ShutDownSystemNotice, ClosesProgressShowsTheTextThenRequestsAfterSevenSeconds) {
  struct Case {
    const char* name;
    bool progressOpen;
    bool reboot;
    const std::string& text;
    UINT mode;  // on the host's answer, a current NT version
  };
  const Case cases[] = {
      {"restart with the progress window open", true, true, kRestartText, 18},
      {"shutdown with the progress window open", true, false, kShutdownText, 17},
      {"restart without a progress window", false, true, kRestartText, 18},
      {"shutdown without a progress window", false, false, kShutdownText, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedApiOverride restore;
    headless::ScopedHeadlessToolkit ui;
    LanguageTexts texts;
    ProgressWindow window(texts);
    WindowsFamily family;

    struct Request {
      UINT flags;
      std::int64_t atMs;
      std::size_t eventsBefore;
      bool progressLoaded;
    };
    std::vector<Request> requests;
    Api().ExitWindowsEx = [&](UINT flags, DWORD) -> BOOL {
      requests.push_back({flags, ui->NowMs(), ui->Events().size(), IsFormLoaded("frmProgress")});
      return TRUE;
    };
    // The host's version and token stand-ins stay in force.

    if (c.progressOpen) {
      window.ShowProgress();
      ASSERT_TRUE(IsFormLoaded("frmProgress"));
    }
    ShutDownSystem(window, c.reboot, family);

    const std::vector<Event>& events = ui->Events();
    const int progressClosed = IndexOf(events, EventKind::Closed, "frmProgress");
    const int noticeCreated = IndexOf(events, EventKind::Created, "frmReboot");
    const int noticeModal = IndexOf(events, EventKind::ShownModal, "frmReboot");
    const int noticeClosed = IndexOf(events, EventKind::Closed, "frmReboot");
    ASSERT_GE(noticeCreated, 0);
    ASSERT_GE(noticeModal, 0);
    ASSERT_GE(noticeClosed, 0);
    if (c.progressOpen) {
      ASSERT_GE(progressClosed, 0);
      EXPECT_LT(progressClosed, noticeCreated) << "the progress window goes first";
    } else {
      EXPECT_EQ(progressClosed, -1);
    }
    EXPECT_FALSE(IsFormLoaded("frmProgress"));

    // The text was chosen from the flag of this call when the window loaded.
    const Event& created = events[noticeCreated];
    const FormElement* caption = created.state.Find("lblCaption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text, c.text);
    const FormElement* title = created.state.Find("Label1");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, "Automatisches Programm - Update");

    // The notice closed itself 7000 ms after it was created, and only then came the request.
    const std::int64_t shownFor = events[noticeClosed].atMs - created.atMs;
    EXPECT_GE(shownFor, 7000);
    EXPECT_LT(shownFor, 7100);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].flags, c.mode);
    EXPECT_GT(requests[0].eventsBefore, static_cast<std::size_t>(noticeClosed));
    EXPECT_GE(requests[0].atMs, events[noticeClosed].atMs);
    EXPECT_FALSE(requests[0].progressLoaded);
    EXPECT_TRUE(ui->OpenFormNames().empty());
  }
}

}  // namespace
}  // namespace zarn

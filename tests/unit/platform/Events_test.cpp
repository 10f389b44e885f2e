// Events through the seam, as the staging's hashing thread and the run take turns with them: an
// auto-reset event is taken by one wait, a manual-reset one stays set, and two threads handing a
// turn back and forth lose none.
#include <gtest/gtest.h>

#include "platform/scoped_handle.h"
#include "platform/win32api.h"

namespace zarn {
namespace {

TEST(Events, AWaitTakesAnAutoResetEventAndLeavesAManualOneSet) {
  struct Case {
    const char* name;
    BOOL manualReset;
    BOOL initialState;
    DWORD firstWait;   // before any SetEvent
    DWORD secondWait;  // after SetEvent and one wait that found it set
  };
  const Case cases[] = {
      {"auto-reset, made unset", FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {"auto-reset, made set", FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {"manual reset, made unset", TRUE, FALSE, WAIT_TIMEOUT, WAIT_OBJECT_0},
      {"manual reset, made set", TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedHandle event(Api().CreateEventA(nullptr, c.manualReset, c.initialState, nullptr));
    ASSERT_TRUE(event.valid());
    EXPECT_EQ(Api().WaitForSingleObject(event.get(), 0), c.firstWait);
    ASSERT_TRUE(Api().SetEvent(event.get()));
    EXPECT_EQ(Api().WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(Api().WaitForSingleObject(event.get(), 0), c.secondWait);
  }
}

// Two threads take turns through two auto-reset events, as the run and its hashing thread do:
// each turn adds to a count only the turn's owner touches. A lost wake-up ends in a timed-out
// wait instead of a hang.
struct Turns {
  HANDLE ping = nullptr;
  HANDLE pong = nullptr;
  int rounds = 0;
  int count = 0;
  bool timedOut = false;

  static DWORD WINAPI Answer(LPVOID parameter) {
    auto* turns = static_cast<Turns*>(parameter);
    for (int i = 0; i < turns->rounds; ++i) {
      if (Api().WaitForSingleObject(turns->ping, 5000) != WAIT_OBJECT_0) {
        turns->timedOut = true;
        return 1;
      }
      ++turns->count;
      Api().SetEvent(turns->pong);
    }
    return 0;
  }
};

TEST(Events, TwoThreadsTakingTurnsLoseNoTurn) {
  ScopedHandle ping(Api().CreateEventA(nullptr, FALSE, FALSE, nullptr));
  ScopedHandle pong(Api().CreateEventA(nullptr, FALSE, FALSE, nullptr));
  ASSERT_TRUE(ping.valid() && pong.valid());
  Turns turns;
  turns.ping = ping.get();
  turns.pong = pong.get();
  turns.rounds = 2000;
  ScopedHandle thread(Api().CreateThread(nullptr, 0, &Turns::Answer, &turns, 0, nullptr));
  ASSERT_TRUE(thread.valid());
  int answered = 0;
  for (int i = 0; i < turns.rounds; ++i) {
    ASSERT_EQ(turns.count, i);  // the other thread waits for this turn
    Api().SetEvent(ping.get());
    if (Api().WaitForSingleObject(pong.get(), 5000) != WAIT_OBJECT_0) break;
    ++answered;
  }
  EXPECT_EQ(Api().WaitForSingleObject(thread.get(), 5000), WAIT_OBJECT_0);
  EXPECT_EQ(answered, turns.rounds);
  EXPECT_EQ(turns.count, turns.rounds);
  EXPECT_FALSE(turns.timedOut);
}

}  // namespace
}  // namespace zarn

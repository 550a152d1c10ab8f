// CServiceLock: readers at once and beside a change, changes one at a time, readers kept out
// only while a change publishes, the writer's own reads and writes again on its thread, and a
// writer that ended while holding it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/Deadline.h"
#include "win32/ServiceLock.h"

using namespace cfp;

namespace {

using namespace std::chrono_literals;

// True when another thread can take the lock for that access and release it within seconds.
bool FreeForAnotherThread(CServiceLock& lock, Access access) {
  return FinishesWithin(10s, [&lock, access] { const CServiceLockGuard guard(lock, access); });
}

// Runs act on another thread while hold holds what it holds around the callback it is given:
// true when act waited for as long as that was held, and ran once it was let go.
template <typename Hold, typename Act>
bool WaitsWhileHeld(Hold hold, Act act) {
  std::atomic<bool> done{false};
  std::thread other;
  bool waited = false;
  hold([&] {
    other = std::thread([&] {
      act();
      done = true;
    });
    std::this_thread::sleep_for(100ms);
    waited = !done;
  });
  other.join();
  return waited && done;
}

TEST(ServiceLock, ReadersHoldItAtOnce) {
  CServiceLock lock;
  const CServiceLockGuard reading(lock, Access::Read);
  EXPECT_TRUE(FreeForAnotherThread(lock, Access::Read));
}

// A change builds its result aside: readers and a change do not wait for each other.
TEST(ServiceLock, ReadersAndAChangeGoOnTogether) {
  for (const Access held : {Access::Read, Access::Write}) {
    CServiceLock lock;
    const CServiceLockGuard holding(lock, held);
    EXPECT_TRUE(FreeForAnotherThread(lock, held == Access::Read ? Access::Write : Access::Read));
  }
}

TEST(ServiceLock, ChangesTakeTurns) {
  CServiceLock lock;
  EXPECT_TRUE(WaitsWhileHeld(
      [&](auto inside) {
        const CServiceLockGuard holding(lock, Access::Write);
        inside();
      },
      [&] { const CServiceLockGuard change(lock, Access::Write); }))
      << "changed while another change held the lock";
}

// Only while a change puts its result in place are readers kept out, and it waits for those
// still reading.
TEST(ServiceLock, PublishingWaitsForReadersAndReadersForThePublishing) {
  CServiceLock lock;
  EXPECT_TRUE(WaitsWhileHeld(
      [&](auto inside) {
        const CServiceLockGuard reading(lock, Access::Read);
        inside();
      },
      [&] {
        const CServiceLockGuard change(lock, Access::Write);
        const CPublishGuard publishing(lock);
      }))
      << "published while a reader read";
  EXPECT_TRUE(WaitsWhileHeld(
      [&](auto inside) {
        const CServiceLockGuard changing(lock, Access::Write);
        const CPublishGuard publishing(lock);
        inside();
      },
      [&] { const CServiceLockGuard reading(lock, Access::Read); }))
      << "read while a change published";
}

TEST(ServiceLock, WriterReadsAndWritesAgainOnItsThread) {
  CServiceLock lock;
  ASSERT_TRUE(FinishesWithin(10s, [&lock] {
    const CServiceLockGuard writing(lock, Access::Write);
    const CServiceLockGuard reading(lock, Access::Read);
    const CServiceLockGuard writingAgain(lock, Access::Write);
  }));
  EXPECT_TRUE(FreeForAnotherThread(lock, Access::Read));
  EXPECT_TRUE(FreeForAnotherThread(lock, Access::Write));
}

TEST(ServiceLock, LeftByAWriterThatEndedGoesToTheNextReaderAndWriter) {
  CServiceLock lock;
  std::thread([&lock] { lock.Lock(); }).join();  // ends while writing
  EXPECT_TRUE(FreeForAnotherThread(lock, Access::Read));
  EXPECT_TRUE(FreeForAnotherThread(lock, Access::Write));
  std::thread([&lock] { lock.Lock(); }).join();
  EXPECT_TRUE(FreeForAnotherThread(lock, Access::Write)) << "a writer first";
  EXPECT_TRUE(FreeForAnotherThread(lock, Access::Read));
}

}  // namespace

// The service lock: readers at once and beside a change, changes one at a time, readers kept out
// only while a change publishes, the writer's own reads and writes again on its thread, and a
// writer that ended while holding it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/Deadline.h"
#include "win32/ServiceLock.h"

namespace {

using namespace std::chrono_literals;

// True when another thread can take the lock for that access and release it within seconds.
bool FreeForAnotherThread(CServiceLock& lock, Access access) {
  return FinishesWithin(10s, [&lock, access] { const CServiceLockGuard guard(lock, access); });
}

// A thread that takes the lock for that access, says so, and releases it.
std::thread Taker(CServiceLock& lock, Access access, std::atomic<bool>& taken) {
  return std::thread([&lock, access, &taken] {
    const CServiceLockGuard guard(lock, access);
    taken = true;
  });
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
  std::atomic<bool> taken{false};
  std::thread other;
  {
    const CServiceLockGuard holding(lock, Access::Write);
    other = Taker(lock, Access::Write, taken);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(taken) << "changed while another change held the lock";
  }
  other.join();
  EXPECT_TRUE(taken);
}

// Only while a change puts its result in place are readers kept out, and it waits for those
// still reading.
TEST(ServiceLock, PublishingWaitsForReadersAndReadersForThePublishing) {
  CServiceLock lock;
  std::atomic<bool> published{false};
  std::thread publisher;
  {
    const CServiceLockGuard reading(lock, Access::Read);
    publisher = std::thread([&] {
      const CServiceLockGuard change(lock, Access::Write);
      const CPublishGuard publishing(lock);
      published = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(published) << "published while a reader read";
  }
  publisher.join();
  EXPECT_TRUE(published);
  std::atomic<bool> read{false};
  std::thread reader;
  {
    const CServiceLockGuard changing(lock, Access::Write);
    const CPublishGuard publishing(lock);
    reader = Taker(lock, Access::Read, read);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(read) << "read while a change published";
  }
  reader.join();
  EXPECT_TRUE(read);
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

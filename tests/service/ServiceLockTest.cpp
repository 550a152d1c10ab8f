// The service lock: readers at once, a writer alone, the writer's own reads and writes again on
// its thread, and a writer that ended while holding it.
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

TEST(ServiceLock, WriterWaitsForReadersAndReadersForTheWriter) {
  const struct {
    Access held;
    Access wanted;
  } kCases[] = {{Access::Read, Access::Write}, {Access::Write, Access::Read}};
  for (const auto& c : kCases) {
    CServiceLock lock;
    std::atomic<bool> taken{false};
    std::thread other;
    {
      const CServiceLockGuard holding(lock, c.held);
      other = Taker(lock, c.wanted, taken);
      std::this_thread::sleep_for(100ms);
      EXPECT_FALSE(taken) << (c.held == Access::Read ? "written while a reader held the lock"
                                                     : "read while the writer held the lock");
    }
    other.join();
    EXPECT_TRUE(taken);
  }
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

// CMutexLock: status codes, re-entry by its owner, and release on every way out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/Deadline.h"
#include "win32/MutexLock.h"

using namespace cfp;

namespace {

using namespace std::chrono_literals;

// A thread that takes the lock, says so, and releases it.
std::thread Waiter(CMutexLock& lock, std::atomic<bool>& taken) {
  return std::thread([&lock, &taken] {
    lock.Lock();
    taken = true;
    lock.Unlock();
  });
}

// True when another thread can take and release the lock within a second.
bool FreeForAnotherThread(CMutexLock& lock) {
  return FinishesWithin(1s, [&lock] {
    lock.Lock();
    lock.Unlock();
  });
}

}  // namespace

TEST(MutexLock, ReportsItsStatusCodes) {
  CMutexLock never;
  EXPECT_EQ(never.Lock(), kLockNotCreated);
  EXPECT_EQ(never.Unlock(), kLockNotCreated);

  CMutexLock lock;
  EXPECT_EQ(lock.Create(), kLockOk);
  EXPECT_EQ(lock.Create(), kLockAlreadyCreated);
  EXPECT_EQ(lock.Lock(), kLockOk);
  EXPECT_EQ(lock.Unlock(), kLockOk);
  EXPECT_TRUE(FreeForAnotherThread(lock));  // the first mutex is still the one in use
}

TEST(MutexLock, OwnerTakesItAgainWithoutBlockingAndReleasesAsOften) {
  CMutexLock lock;
  ASSERT_EQ(lock.Create(), kLockOk);
  lock.Lock();
  lock.Lock();  // would deadlock with a plain mutex
  lock.Unlock();
  std::atomic<bool> taken{false};
  std::thread other = Waiter(lock, taken);
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(taken) << "taken while the owner still held it once";
  lock.Unlock();
  other.join();
  EXPECT_TRUE(taken);
}

TEST(MutexLock, LeftByAnEndedThreadGoesToTheNextWaiter) {
  CMutexLock lock;
  ASSERT_EQ(lock.Create(), kLockOk);
  std::thread([&] { lock.Lock(); }).join();  // ends while owning it
  EXPECT_TRUE(FreeForAnotherThread(lock));
}

TEST(AutoLock, ReleasesTheLockWhenAnExceptionLeavesItsScope) {
  CMutexLock lock;
  ASSERT_EQ(lock.Create(), kLockOk);
  try {
    CAutoLock guard(&lock);
    throw std::runtime_error("inside the locked stretch");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(FreeForAnotherThread(lock));
}

TEST(AutoLock, HoldsTheLockForItsScope) {
  CMutexLock lock;
  ASSERT_EQ(lock.Create(), kLockOk);
  std::atomic<bool> taken{false};
  std::thread other;
  {
    CAutoLock guard(&lock);
    other = Waiter(lock, taken);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(taken);
  }
  other.join();
  EXPECT_TRUE(taken);
}

// The lock of a settings file: one holder at a time, across handles and processes, a bounded
// wait, and nothing to lock where nothing is.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "os/Os.h"
#include "support/TestFiles.h"

namespace {

class SettingsLock : public ::testing::Test {
 protected:
  void SetUp() override { WriteBytes(file, "x"); }

  TempFolder temp;
  fs::path file = temp.path() / "settings.xml";
};

}  // namespace

TEST_F(SettingsLock, SecondHolderWaitsItsBoundedTimeAndThenFails) {
  os::FileHandle first;
  ASSERT_EQ(os::LockSettingsFile(ToWide(file), first), os::LockResult::Locked);
  os::FileHandle second;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(os::LockSettingsFile(ToWide(file), second), os::LockResult::TimedOut);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(os::kSettingsLockWaitMs - 50));
  EXPECT_LT(waited, std::chrono::milliseconds(os::kSettingsLockWaitMs * 2));
  EXPECT_EQ(second, os::kInvalidFile);
  os::UnlockSettingsFile(first);
  ASSERT_EQ(os::LockSettingsFile(ToWide(file), second), os::LockResult::Locked);
  os::UnlockSettingsFile(second);
}

// A save that renames a new file into place while another waits for the lock leaves the
// waiter the lock of the file now at the path, not of the one replaced.
TEST_F(SettingsLock, WaiterGetsTheLockOfTheFileThatReplacedTheOneItWaitedFor) {
  os::FileHandle first;
  ASSERT_EQ(os::LockSettingsFile(ToWide(file), first), os::LockResult::Locked);
  os::LockResult waited = os::LockResult::Unavailable;
  os::FileHandle second = os::kInvalidFile;
  std::thread waiter([&] { waited = os::LockSettingsFile(ToWide(file), second); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(os::ReplaceFileContents(ToWide(file), "new", false));
  os::UnlockSettingsFile(first);
  waiter.join();
  ASSERT_EQ(waited, os::LockResult::Locked);
  // The path's lock is held now: a third holder cannot have it at once.
  std::atomic<bool> third{false};
  std::thread other([&] {
    os::FileHandle lock;
    third = os::LockSettingsFile(ToWide(file), lock) == os::LockResult::Locked;
    os::UnlockSettingsFile(lock);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(third);
  os::UnlockSettingsFile(second);
  other.join();
  EXPECT_TRUE(third);
}

TEST_F(SettingsLock, NothingIsLockedForAnEmptyPathOrAMissingFolder) {
  os::FileHandle lock;
  EXPECT_EQ(os::LockSettingsFile(WideString(), lock), os::LockResult::Unavailable);
  EXPECT_EQ(os::LockSettingsFile(ToWide(temp.path() / "no" / "f.xml"), lock),
            os::LockResult::Unavailable);
  EXPECT_EQ(lock, os::kInvalidFile);
}

// The lock of a settings file, in both of its forms (its lock file, and the settings file
// itself where no lock file may be made): one holder at a time, across handles and processes,
// a bounded wait, a failing call that ends the wait, and nothing to lock where nothing is.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "os/Os.h"
#include "os/PieceComparison.h"
#include "support/TestFiles.h"

using namespace cfp;

namespace {

// The parameter: whether the holders may make the lock file. Without it none is made, and the
// lock is the settings file's own.
class SettingsLock : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { WriteBytes(file, "x"); }
  os::LockResult Lock(os::FileLock& lock) {
    return os::LockSettingsFile(ToWide(file), GetParam(), lock);
  }

  TempFolder temp;
  fs::path file = temp.path() / "settings.xml";
};

INSTANTIATE_TEST_SUITE_P(BothForms, SettingsLock, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "LockFile" : "SettingsFileItself";
                         });

}  // namespace

TEST_P(SettingsLock, SecondHolderWaitsItsBoundedTimeAndThenFails) {
  os::FileLock first, second;
  ASSERT_EQ(Lock(first), os::LockResult::Locked);
  EXPECT_EQ(fs::exists(temp.path() / "settings.xml.lock"), GetParam());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Lock(second), os::LockResult::TimedOut);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(os::kSettingsLockWaitMs - 50));
  EXPECT_LT(waited, std::chrono::milliseconds(os::kSettingsLockWaitMs * 2));
  EXPECT_EQ(second.lockFile, os::kInvalidFile);
  EXPECT_EQ(second.settingsFile, os::kInvalidFile);
  os::UnlockSettingsFile(first);
  ASSERT_EQ(Lock(second), os::LockResult::Locked);
  os::UnlockSettingsFile(second);
}

// A save that renames a new file into place while another waits for the lock leaves the
// waiter the lock of the file now at the path, and a read through it reads the new bytes.
TEST_P(SettingsLock, WaiterGetsTheLockOfTheFileThatReplacedTheOneItWaitedFor) {
  os::FileLock first;
  ASSERT_EQ(Lock(first), os::LockResult::Locked);
  std::atomic<os::LockResult> waited{os::LockResult::Failed};
  os::FileLock second;
  std::thread waiter([&] { waited = Lock(second); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(os::ReplaceFileContents(first, "new", false));
  os::UnlockSettingsFile(first);
  waiter.join();
  ASSERT_EQ(waited, os::LockResult::Locked);
  std::string read;
  EXPECT_TRUE(os::ReadLockedFile(second, read));
  EXPECT_EQ(read, "new");
  // The path's lock is held now: a third holder cannot have it at once.
  std::atomic<bool> third{false};
  std::thread other([&] {
    os::FileLock lock;
    third = Lock(lock) == os::LockResult::Locked;
    os::UnlockSettingsFile(lock);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(third);
  os::UnlockSettingsFile(second);
  other.join();
  EXPECT_TRUE(third);
}

// Each call that fails while a holder is waited for ends the wait at once with its error,
// instead of being tried again until the bound.
TEST_P(SettingsLock, AFailingCallEndsTheWaitAtOnce) {
  os::FileLock holder;
  ASSERT_EQ(Lock(holder), os::LockResult::Locked);
  for (uint32_t n = 1; n <= 8; ++n) {
    os::FileLock lock;
    const auto start = std::chrono::steady_clock::now();
    os::InjectFault(n);
    const os::LockResult result = Lock(lock);
    os::InjectFault(0);
    ASSERT_TRUE(os::FaultWasInjected()) << "call " << n;
    EXPECT_EQ(result, os::LockResult::Failed) << "call " << n;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000))
        << "call " << n;
  }
  os::UnlockSettingsFile(holder);
}

TEST(SettingsLockNothing, NothingIsLockedForAnEmptyPathOrAMissingFolder) {
  TempFolder temp;
  os::FileLock lock;
  EXPECT_EQ(os::LockSettingsFile(WideString(), true, lock), os::LockResult::Failed);
  EXPECT_EQ(os::LockSettingsFile(ToWide(temp.path() / "no" / "f.xml"), true, lock),
            os::LockResult::Failed);
  EXPECT_TRUE(os::LastErrorIsNotFound());
  EXPECT_EQ(lock.lockFile, os::kInvalidFile);
  EXPECT_EQ(lock.settingsFile, os::kInvalidFile);
}

// The locked file compared with texts in pieces: equal only when every byte and the size match,
// wherever the difference is, and the lock still reads the whole file afterwards.
TEST_P(SettingsLock, FileComparesWithTextsPieceByPiece) {
  std::string big(os::kComparedPieceBytes * 2 + 100, 'a');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
  const auto changed = [&big](size_t at) {
    std::string text = big;
    text[at] = '#';
    return text;
  };
  const struct {
    const char* name;
    std::string text;
    bool equal;
  } kCases[] = {
      {"the same bytes", big, true},
      {"first byte", changed(0), false},
      {"last byte of the first piece", changed(os::kComparedPieceBytes - 1), false},
      {"first byte of the second piece", changed(os::kComparedPieceBytes), false},
      {"last byte", changed(big.size() - 1), false},
      {"one byte shorter", big.substr(0, big.size() - 1), false},
      {"one byte longer", big + "a", false},
      {"empty", std::string(), false},
  };
  WriteBytes(file, big);
  os::FileLock lock;
  ASSERT_EQ(Lock(lock), os::LockResult::Locked);
  for (const auto& c : kCases) {
    bool equal = !c.equal;
    EXPECT_TRUE(os::LockedFileEquals(lock, c.text, equal)) << c.name;
    EXPECT_EQ(equal, c.equal) << c.name;
  }
  std::string read;
  EXPECT_TRUE(os::ReadLockedFile(lock, read));
  EXPECT_EQ(read, big) << "the comparisons moved the lock's descriptor";
  os::UnlockSettingsFile(lock);
  WriteBytes(file, "");
  ASSERT_EQ(Lock(lock), os::LockResult::Locked);
  bool equal = false;
  EXPECT_TRUE(os::LockedFileEquals(lock, "", equal));
  EXPECT_TRUE(equal) << "an empty file holds the empty text";
  os::UnlockSettingsFile(lock);
}

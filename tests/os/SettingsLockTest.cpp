// The lock of a settings file: one holder at a time, across handles and processes, a bounded
// wait, and nothing to lock where nothing is.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "os/Os.h"
#include "os/PieceComparison.h"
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

// The file compared with texts in pieces, with and without its lock: equal only when every byte
// and the size match, wherever the difference is, and the lock's descriptor still reads the
// whole file afterwards.
TEST_F(SettingsLock, FileComparesWithTextsPieceByPiece) {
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
  for (bool locked : {true, false}) {
    os::FileHandle lock = os::kInvalidFile;
    if (locked) {
      ASSERT_EQ(os::LockSettingsFile(ToWide(file), lock), os::LockResult::Locked);
    }
    for (const auto& c : kCases) {
      bool equal = !c.equal;
      EXPECT_TRUE(os::LockedFileEquals(lock, ToWide(file), c.text, equal)) << c.name;
      EXPECT_EQ(equal, c.equal) << c.name << (locked ? ", locked" : ", unlocked");
    }
    std::string read;
    EXPECT_TRUE(os::ReadLockedFile(lock, ToWide(file), read));
    EXPECT_EQ(read, big) << "the comparisons moved the lock's descriptor";
    os::UnlockSettingsFile(lock);
  }
  WriteBytes(file, "");
  bool equal = false;
  EXPECT_TRUE(os::LockedFileEquals(os::kInvalidFile, ToWide(file), "", equal));
  EXPECT_TRUE(equal) << "an empty file holds the empty text";
  fs::remove(file);
  EXPECT_FALSE(os::LockedFileEquals(os::kInvalidFile, ToWide(file), "x", equal));
  EXPECT_TRUE(os::LastErrorIsNotFound());
}

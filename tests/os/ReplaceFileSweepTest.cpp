// Every system call of a save made to fail in turn, through the OS layer's seam: each run
// leaves the whole old or the whole new file, as its result says, and nothing beside it that
// the next save does not remove.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "os/Os.h"
#include "support/TestFiles.h"

using namespace cfp;

// With a reader holding the file as the C runtime's fopen does, Windows saves in place.
TEST(ReplaceFileSweep, EveryFailingCallLeavesTheOldOrTheNewFileAndNothingElse) {
  for (const bool reader : {false, true}) {
    TempFolder temp;
    const fs::path target = temp.path() / "settings.xml";
    const std::string before(3000, 'o'), after = "new contents";
    WriteBytes(target, before);
    // Only the owner's access, which a save that guessed at the file's metadata would widen.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    const fs::perms mode = fs::status(target).permissions();
    os::FileLock lock;
    ASSERT_NE(os::LockSettingsFile(ToWide(target), true, lock), os::LockResult::TimedOut);
    os::UnlockSettingsFile(lock);
    const std::vector<std::string> names = Names(temp.path());  // Windows keeps its lock file
    uint32_t n = 1;
    for (;; ++n) {
      WriteBytes(target, before);
      std::FILE* held = reader ? std::fopen(target.string().c_str(), "rb") : nullptr;
      os::InjectFault(n);
      const bool saved = os::ReplaceFileContents(ToWide(target), after, true);
      os::InjectFault(0);
      if (held != nullptr) std::fclose(held);
      const bool failed = os::FaultWasInjected();
      EXPECT_EQ(ReadBytes(target), saved ? after : before) << "call " << n;
      EXPECT_EQ(fs::status(target).permissions(), mode) << "call " << n;
      // A temporary file that a failed removal left is the only debris there may be, and the
      // next save removes it.
      if (Names(temp.path()) != names && fs::exists(temp.path() / "settings.xml.tmp")) {
        EXPECT_TRUE(os::ReplaceFileContents(ToWide(target), after, true)) << "call " << n;
      }
      EXPECT_EQ(Names(temp.path()), names) << "call " << n;
      if (!failed) {
        EXPECT_TRUE(saved);
        break;
      }
    }
    std::cout << (reader ? "with a reader: " : "alone: ") << n - 1 << " calls swept\n";
    EXPECT_GT(n, 5u);
  }
}

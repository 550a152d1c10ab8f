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

// Each fault in turn: EIO, an interrupted call (tried again), a lock in use, a busy file (a
// mounted one: saved in place), a stale handle, a full disk, a sharing violation (Windows: the
// rename tried again). Each alone, with a reader holding the file as the C runtime's fopen does
// (Windows then saves in place), and beside the temporary file of a save that crashed, which the
// save removes.
TEST(ReplaceFileSweep, EveryFailingCallLeavesTheOldOrTheNewFileAndNothingElse) {
  const bool posix = os::kPathSeparator == u'/';
  const struct {
    const char* name;
    os::Fault fault;
    bool alwaysSaved;  // every call is tried again or has a way around it
  } kFaults[] = {
      {"EIO", os::Fault::Io, false},
      {"interrupted", os::Fault::Interrupted, posix},
      {"would block", os::Fault::WouldBlock, false},
      {"busy", os::Fault::Busy, false},
      {"stale", os::Fault::Stale, false},
      {"no space", os::Fault::NoSpace, false},
      {"sharing violation", os::Fault::Sharing, false},
  };
  for (const auto& f : kFaults) {
    for (const char* beside : {"alone", "with a reader", "beside a stale temporary file"}) {
      const bool reader = beside[0] == 'w', stale = beside[0] == 'b';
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
      const std::vector<std::string> names = Names(temp.path());  // with its lock file
      uint32_t n = 1, savedDespite = 0;
      for (;; ++n) {
        const std::string where = std::string(f.name) + ", call " + std::to_string(n);
        WriteBytes(target, before);
        if (stale) WriteBytes(temp.path() / "settings.xml.tmp", "left by a crash");
        std::FILE* held = reader ? std::fopen(target.string().c_str(), "rb") : nullptr;
        os::InjectFault(n, f.fault);
        const bool saved = os::ReplaceFileContents(ToWide(target), after, true);
        os::InjectFault(0);
        if (held != nullptr) std::fclose(held);
        const bool failed = os::FaultWasInjected();
        EXPECT_EQ(ReadBytes(target), saved ? after : before) << where;
        EXPECT_EQ(fs::status(target).permissions(), mode) << where;
        // A temporary file that a failed removal left is the only debris there may be, and the
        // next save removes it.
        if (Names(temp.path()) != names && fs::exists(temp.path() / "settings.xml.tmp")) {
          EXPECT_TRUE(os::ReplaceFileContents(ToWide(target), after, true)) << where;
        }
        EXPECT_EQ(Names(temp.path()), names) << where;
        if (!failed) {
          EXPECT_TRUE(saved);
          break;
        }
        if (f.alwaysSaved) {
          EXPECT_TRUE(saved) << where;
        }
        savedDespite += saved;
      }
      std::cout << f.name << ", " << beside << ": " << n - 1
                << " calls swept, " << savedDespite << " saved despite the fault\n";
      EXPECT_GT(n, 5u);
    }
  }
}

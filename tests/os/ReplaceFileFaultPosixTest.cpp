// Writes and flushes that the system fails make the replacement fail and leave the old file
// whole, with no temporary file beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>

#include "os/Os.h"
#include "support/TestFiles.h"

using namespace cfp;

namespace {

size_t FilesIn(const fs::path& folder) {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

// The file-size limit cuts the write short, as a full disk would.
TEST(ReplaceFileFault, FailedWriteLeavesTheOldFileWhole) {
  TempFolder temp;
  const fs::path target = temp.path() / "settings.xml";
  WriteBytes(target, "old contents");

  signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  const bool replaced = os::ReplaceFileContents(ToWide(target), std::string(4096, 'n'), false);
  setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_FALSE(replaced);
  EXPECT_EQ(ReadBytes(target), "old contents");
  EXPECT_EQ(FilesIn(temp.path()), 1u);
}

// Runs only under strace, which fails the first fsync (os_tests_failed_flush in
// tests/os/CMakeLists.txt).
TEST(ReplaceFileFaultChild, FailedFlushLeavesTheOldFileWhole) {
  if (std::getenv("CFP_FIRST_FSYNC_FAILS") == nullptr) GTEST_SKIP() << "runs under strace only";
  TempFolder temp;
  const fs::path target = temp.path() / "settings.xml";
  WriteBytes(target, "old contents");
  EXPECT_FALSE(os::ReplaceFileContents(ToWide(target), "new contents", false));
  EXPECT_EQ(ReadBytes(target), "old contents");
  EXPECT_EQ(FilesIn(temp.path()), 1u);
}

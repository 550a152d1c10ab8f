// A write that the system cuts short (here the file-size limit, as a full disk would) fails
// the replacement and leaves the old file and no temporary file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "os/Os.h"
#include "support/TestFiles.h"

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
  const bool replaced = os::ReplaceFileContents(ToWide(target), std::string(4096, 'n'));
  setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_FALSE(replaced);
  EXPECT_EQ(ReadBytes(target), "old contents");
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

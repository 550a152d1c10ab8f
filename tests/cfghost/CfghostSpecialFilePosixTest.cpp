// Files that are no settings files, and a settings file whose lock another process holds:
// each ends in a message and an exit code, never a hang or an abort.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "HostRunner.h"
#include "support/SettingsBytes.h"

TEST(CfghostSpecialFile, FifoDeviceFolderAndHugeFileAreRefused) {
  HostFolder host;
  const fs::path fifo = host.App().parent_path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path huge = host.App().parent_path() / "huge.xml";
  fs::resize_file(host.WriteBeside("huge.xml", "<vexadoc>"), (uint64_t{64} << 20) + 1);
  const fs::path folder = host.App().parent_path() / "folder";
  fs::create_directory(folder);
  struct Case {
    fs::path file;
    std::string problem;
  };
  const Case cases[] = {
      {fifo, "it is a FIFO"},
      {"/dev/zero", "it is a device"},
      {folder, "it is a folder"},
      {huge, "it is larger than 64 MiB"},
  };
  for (const Case& c : cases) {
    for (const char* command : {"dump", "set"}) {
      SCOPED_TRACE(c.problem + " " + command);
      std::vector<std::string> arguments = {command};
      if (arguments[0] == "set") arguments.insert(arguments.end(), {"Net.Port", "80"});
      const HostRun run = host.RunOn(c.file, arguments);
      EXPECT_EQ(run.exitCode, 3);
      EXPECT_EQ(run.err, "cfghost: cannot load " +
                             fs::absolute(c.file).lexically_normal().u8string() + ": " + c.problem +
                             "\n");
    }
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(fs::file_size(huge), (uint64_t{64} << 20) + 1);
}

TEST(CfghostSpecialFile, EndlessLoadInputIsRefusedAtTheCap) {
  HostFolder host;
  const fs::path file = host.WriteBeside("Target.xml", kDefaultFileBytes);
  const HostRun run = host.RunOn(file, {"load", "/dev/zero"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "cfghost: cannot read /dev/zero: it is larger than 64 MiB\n");
  EXPECT_EQ(ReadBytes(file), kDefaultFileBytes);
}

// flock(1) holds the file's lock from another process for longer than the service waits: a
// write is told so, and a read, which takes no lock, goes on.
TEST(CfghostSpecialFile, LockHeldByAnotherProcessIsTold) {
  HostFolder host;
  const fs::path file = host.WriteBeside("Locked.xml", kDefaultFileBytes);
  const fs::path started = host.App().parent_path() / "started";
  const std::string holder = "flock -o -x '" + file.string() + ".lock' sh -c 'touch " +
                             started.string() + "; sleep 7' >/dev/null 2>&1 &";
  ASSERT_EQ(std::system(holder.c_str()), 0);
  while (!fs::exists(started)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const HostRun set = host.RunOn(file, {"set", "Net.Port", "80"});
  EXPECT_EQ(set.exitCode, 4);
  EXPECT_EQ(set.err, "cfghost: " + file.u8string() + ": locked by another process\n");
  const HostRun get = host.RunOn(file, {"get", "--default", "none", "Net.Port"});
  EXPECT_EQ(get.exitCode, 0) << get.err;
  EXPECT_EQ(get.out, "none\n");
  EXPECT_EQ(ReadBytes(file), kDefaultFileBytes);
}

// Files that are no settings files, and a settings file whose lock another process holds:
// each ends in a message and an exit code, never a hang or an abort.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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

// Another process writes the file in place, a piece at a time, while cfghost looks at it: the
// half-written file it may first see is read again until the write is over, and the setting it
// asked for is read from the whole file.
TEST(CfghostSpecialFile, FileWrittenInPlaceMeanwhileIsReadOnceTheWriteIsOver) {
  HostFolder host;
  const std::string before = SettingsFile("<Old>\r\n<Item>a long old value</Item>\r\n</Old>\r\n");
  const std::string after = SettingsFile("<Net>\r\n<Port>80</Port>\r\n</Net>\r\n");
  const fs::path file = host.WriteBeside("Written.xml", before);
  const size_t differs = static_cast<size_t>(
      std::mismatch(after.begin(), after.end(), before.begin()).first - after.begin());
  std::atomic<bool> begun{false};  // the file no longer parses
  std::thread writer([&] {
    std::FILE* out = std::fopen(file.c_str(), "r+b");
    for (size_t at = 0; at < after.size(); at += 8) {
      std::fwrite(after.data() + at, 1, std::min<size_t>(8, after.size() - at), out);
      std::fflush(out);
      begun = at > differs;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::fclose(out);
    fs::resize_file(file, after.size());
  });
  while (!begun) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const HostRun get = host.RunOn(file, {"get", "Net.Port"});
  writer.join();
  EXPECT_EQ(get.exitCode, 0) << get.err;
  EXPECT_EQ(get.out, "80\n");
  EXPECT_EQ(ReadBytes(file), after);
}

// load --replace beside another process: a change that the other process makes between
// cfghost's load of the file and its save is kept, and nothing is replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "HostRunner.h"
#include "support/SettingsBytes.h"

// cfghost reads its input from a named pipe after it has loaded the settings file, so the
// moment the pipe is opened for writing is the moment to change the file from another process.
TEST(CfghostReplace, ChangeOfAnotherProcessMeanwhileIsKeptAndNothingIsReplaced) {
  HostFolder host;
  const fs::path file = host.App().parent_path() / "Shared.xml";
  ASSERT_EQ(host.RunOn(file, {"set", "A", "x", "1"}).exitCode, 0);
  const fs::path pipe = host.App().parent_path() / "input";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

  HostRun replace{};
  std::thread runner([&] { replace = host.RunOn(file, {"load", "--replace", pipe.u8string()}); });
  {
    std::ofstream input(pipe);  // opens once cfghost opens its end
    EXPECT_EQ(host.RunOn(file, {"set", "Other", "y", "2"}).exitCode, 0);
    input << "B.z=3\n";
  }
  runner.join();
  EXPECT_EQ(replace.exitCode, 4);
  EXPECT_EQ(replace.err, "cfghost: cannot load into " + file.u8string() +
                             ": another process changed it meanwhile; nothing was loaded\n");
  EXPECT_EQ(ReadBytes(file),
            SettingsFile("<A>\r\n<x>1</x>\r\n</A>\r\n<Other>\r\n<y>2</y>\r\n</Other>\r\n"));
}

// cfghost looks at a named settings file before the service does: a read creates nothing, and
// a file that does not load is reported with its place and left exactly as it is, by reads
// and writes alike.
#include <gtest/gtest.h>

#include "HostRunner.h"
#include "support/SettingsBytes.h"

namespace {

// A user file with one typo in a closing tag, as a hand edit leaves it.
const std::string kTypo = SettingsFile("<Net>\r\n<Port>80</Prt>\r\n</Net>\r\n");

const std::vector<std::vector<std::string>> kReads = {
    {"get", "Net", "Port"}, {"list"}, {"list", "Net"}, {"dump"}, {"show"}, {"path"}};

class CfghostDamagedFile : public ::testing::Test {
 protected:
  HostFolder host;
};

}  // namespace

TEST_F(CfghostDamagedFile, ReadsOfAMissingFileExitOneAndCreateNothing) {
  const fs::path folder = host.App().parent_path() / "nothere";
  const fs::path file = folder / "x.xml";
  const std::vector<std::string> before = Names(host.App().parent_path());
  std::vector<std::vector<std::string>> commands = kReads;
  commands.push_back({"del", "Net", "Port"});
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    const HostRun run = host.RunOn(file, command);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "cfghost: " + file.u8string() + ": no such settings file\n");
  }
  // What completion asks for, too.
  EXPECT_EQ(host.RunOn(file, {"list", "-z", "Net"}).exitCode, 1);
  EXPECT_EQ(Names(host.App().parent_path()), before);
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(CfghostDamagedFile, EveryCommandLeavesAFileThatDoesNotLoadAlone) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string problem;
  };
  const Case cases[] = {
      {"Typo.xml", kTypo, "end tag does not match start tag at line 4, column 9"},
      {"Empty.xml", "", "it is empty"},
      {"Other.xml", "<config/>", "its root element is <config>, not <vexadoc>"},
      {"Utf8.xml", "<vexadoc>\n\xC3\xA9\xC3\xA9<a></b></vexadoc>",
       "end tag does not match start tag at line 2, column 6"},
  };
  const std::string input = (host.App() / "input.txt").u8string();
  WriteBytes(fs::u8path(input), "Net.Port=81\n");
  std::vector<std::vector<std::string>> commands = kReads;
  commands.insert(commands.end(), {{"set", "Net", "Port", "81"},
                                   {"del", "Net"},
                                   {"load", input},
                                   {"load", "--replace", input}});
  for (const Case& c : cases) {
    const fs::path file = host.WriteBeside(c.name, c.bytes);
    for (const char* type : {"--user", "--system"}) {
      for (std::vector<std::string> command : commands) {
        SCOPED_TRACE(c.name + " " + type + " " + command[0]);
        command.push_back(type);
        const HostRun run = host.RunOn(file, command);
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "cfghost: cannot load " + file.u8string() + ": " + c.problem + "\n");
        EXPECT_EQ(ReadBytes(file), c.bytes);
      }
    }
  }
  // Nothing kept aside and nothing rebuilt: only the inputs and cfghost's own folder.
  EXPECT_EQ(Names(host.App().parent_path()),
            (std::vector<std::string>{"Empty.xml", "Other.xml", "Typo.xml", "Utf8.xml", "app"}));
}

TEST_F(CfghostDamagedFile, OnlyWritesThatAddSettingsCreateAMissingFile) {
  const fs::path file = host.App().parent_path() / "made" / "Settings.xml";
  const HostRun set = host.RunOn(file, {"set", "Net.Port", "80"});
  EXPECT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(ReadBytes(file), SettingsFile("<Net>\r\n<Port>80</Port>\r\n</Net>\r\n"));
}

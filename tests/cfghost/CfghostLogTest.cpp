// cfghost's log service: the service's records as lines on standard error or in a log file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "HostRunner.h"

namespace {

const char kMissingPort[] =
    "cfghost: module \"Net\", item \"Port\" cannot be read from the user settings\n";

}  // namespace

TEST(CfghostLog, FailedReadExitsOneWithItsLogLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      // Level 3, a setting missing, shows only when verbose.
      {{"get", "Net", "Port"}, kMissingPort},
      {{"--verbose", "get", "Net", "Port"},
       "[3] ConfigFileService ConfigFileServiceImpl:# FindElem(Net) or IntoElem() failed!\n" +
           std::string(kMissingPort)},
      {{"get", "Ui", "Port", "--verbose"},
       "[3] ConfigFileService ConfigFileServiceImpl:# FindChildElem(Ui, Port) failed!\n"
       "cfghost: module \"Ui\", item \"Port\" cannot be read from the user settings\n"},
      // Level 2, a failure, shows always.
      {{"get", "", "Port"},
       "[2] ConfigFileService ConfigFileServiceImpl:# NULL == strModuleName || "
       "NULL == strItemName!\n"
       "cfghost: module \"\", item \"Port\" cannot be read from the user settings\n"},
  };
  HostFolder host;
  ASSERT_EQ(host.Run({"set", "Ui", "Theme", "dark"}).exitCode, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    const HostRun run = host.Run(c.arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(WithoutLineNumbers(run.err), c.err);
  }
}

TEST(CfghostLog, LogOptionAppendsTheLinesToTheFile) {
  HostFolder host;
  const fs::path log = host.App() / "cfghost.log";
  const std::string line =
      "[3] ConfigFileService ConfigFileServiceImpl:# FindElem(Net) or IntoElem() failed!\n";
  for (int run = 1; run <= 2; ++run) {
    const HostRun get = host.Run({"--log", log.u8string(), "--verbose", "get", "Net", "Port"});
    EXPECT_EQ(get.exitCode, 1);
    EXPECT_EQ(get.err, kMissingPort);
  }
  // Written as text, like standard error, so read back as text.
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(WithoutLineNumbers(text), line + line);
}

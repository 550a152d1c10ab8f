// cfghost's log service: the library's records as lines on standard error with --verbose, or in
// a log file, after cfghost's own sentence of what failed.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "HostRunner.h"

namespace {

const char kBadNameRecord[] =
    "[2] ConfigFileService ConfigFileServiceImpl:# NULL == strModuleName || "
    "NULL == strItemName!\n";
const char kNameRule[] =
    ": names must be XML names (a letter, \"_\" or \":\" first, then letters, digits, \".\", "
    "\"-\", \"_\" or \":\"; no spaces) of at most 260 bytes in UTF-8\n";

std::string NoModule(const HostFolder& host, const std::string& module) {
  return "cfghost: " + host.UserFile().u8string() + ": there is no module \"" + module + "\"\n";
}

}  // namespace

TEST(CfghostLog, RecordsShowOnlyWithVerbose) {
  HostFolder host;
  ASSERT_EQ(host.Run({"set", "Ui", "Theme", "dark"}).exitCode, 0);
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string err;
  };
  const Case cases[] = {
      {{"get", "Net", "Port"}, 1, NoModule(host, "Net")},
      {{"--verbose", "get", "Net", "Port"},
       1,
       "[3] ConfigFileService ConfigFileServiceImpl:# FindElem(Net) or IntoElem() failed!\n" +
           NoModule(host, "Net")},
      {{"get", "Ui", "Port", "--verbose"},
       1,
       "[3] ConfigFileService ConfigFileServiceImpl:# FindChildElem(Ui, Port) failed!\n"
       "cfghost: " +
           host.UserFile().u8string() + ": module \"Ui\" has no item \"Port\"\n"},
      // A refused name: the rule in cfghost's words, the library's record only when verbose.
      {{"get", "", "Port"}, 2, std::string("cfghost: the module name \"\" is empty") + kNameRule},
      {{"get", "--verbose", "Ui", "2nd"},
       2,
       kBadNameRecord + std::string("cfghost: the item name \"2nd\" is no XML name") + kNameRule},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    const HostRun run = host.Run(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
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
    EXPECT_EQ(get.err, NoModule(host, "Net"));
  }
  // Without --verbose the file takes the failures only.
  EXPECT_EQ(host.Run({"--log", log.u8string(), "get", "Net", "Port"}).exitCode, 1);
  EXPECT_EQ(host.Run({"--log", log.u8string(), "get", "Net", "-1"}).exitCode, 2);
  // Written as text, like standard error, so read back as text.
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(WithoutLineNumbers(text), line + line + kBadNameRecord);
}

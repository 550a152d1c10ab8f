// cfghost with the tools around it on Linux: its JSON read by jq, its bash completion, and
// its saves counted by strace.
#include <gtest/gtest.h>

#include <sstream>

#include "HostRunner.h"

namespace {

class CfghostTools : public ::testing::Test {
 protected:
  HostFolder host;
};

}  // namespace

// jq, a JSON parser of its own, gives back every value byte for byte.
TEST_F(CfghostTools, JqReadsTheJsonOutput) {
  if (RunProgram("jq", {"--version"}, host.App()).exitCode != 0)
    GTEST_SKIP() << "jq is not installed";
  const std::vector<std::string> values = {"line 1\nline 2\r\tend", "a=b\\c \"d\" 'e' /", "",
                                           "\xC3\xA9\xE4\xB8\xAD <&>",
                                           std::string(258, 'v') + "\xF0\x9F\x98\x80"};
  const fs::path file = host.App().parent_path() / "Settings.xml";
  std::string records;
  for (size_t i = 0; i < values.size(); ++i)
    records += (i < 3 ? "Net" : "app\\.ui") + (".i" + std::to_string(i)) + "=" + values[i] + '\0';
  ASSERT_EQ(
      host.RunOn(file, {"load", "-z", host.WriteBeside("input", records).u8string()}).exitCode, 0);

  // Every value of every module, each followed by a zero byte.
  const fs::path filter = host.WriteBeside("values.jq", ".[] | .[] | (., \"\\u0000\")");
  std::string expected;
  for (const std::string& value : values) expected += value + '\0';
  const fs::path dump =
      host.WriteBeside("dump.json", host.RunOn(file, {"dump", "--format=json"}).out);
  const HostRun all =
      RunProgram("jq", {"-j", "-f", filter.u8string(), dump.u8string()}, host.App());
  EXPECT_EQ(all.exitCode, 0) << all.err;
  EXPECT_EQ(all.out, expected);

  const fs::path items =
      host.WriteBeside("items.json", host.RunOn(file, {"list", "Net", "--format=json"}).out);
  const HostRun net =
      RunProgram("jq", {"-j", "-f", filter.u8string(), "--slurp", items.u8string()}, host.App());
  EXPECT_EQ(net.exitCode, 0) << net.err;
  EXPECT_EQ(net.out, values[0] + '\0' + values[1] + '\0' + values[2] + '\0');

  const fs::path value =
      host.WriteBeside("value.json", host.RunOn(file, {"get", "--format=json", "Net", "i1"}).out);
  const HostRun one = RunProgram("jq", {"-j", ".", value.u8string()}, host.App());
  EXPECT_EQ(one.out, values[1]);
  const fs::path names =
      host.WriteBeside("names.json", host.RunOn(file, {"list", "--format=json"}).out);
  const HostRun modules = RunProgram("jq", {"-j", ".[0], .[1]", names.u8string()}, host.App());
  EXPECT_EQ(modules.out, "Netapp.ui");
}

// What jq makes of the JSON, a number and a literal where strings stood, load takes back.
TEST_F(CfghostTools, LoadTakesTheJsonThatJqWrites) {
  if (RunProgram("jq", {"--version"}, host.App()).exitCode != 0)
    GTEST_SKIP() << "jq is not installed";
  const fs::path file = host.App().parent_path() / "Settings.xml";
  ASSERT_EQ(host.RunOn(file, {"set", "Net.Port", "9090"}).exitCode, 0);
  const fs::path dump =
      host.WriteBeside("dump.json", host.RunOn(file, {"dump", "--format=json"}).out);
  const HostRun edited =
      RunProgram("jq", {".Net.Port=9091 | .Net.On=true | .Empty={}", dump.u8string()}, host.App());
  ASSERT_EQ(edited.exitCode, 0) << edited.err;
  const fs::path input = host.WriteBeside("edited.json", edited.out);
  const HostRun load = host.RunOn(file, {"load", "--replace", "--format=json", input.u8string()});
  EXPECT_EQ(load.exitCode, 0) << load.err;
  EXPECT_EQ(host.RunOn(file, {"dump", "--format=json"}).out,
            "{\"Net\":{\"Port\":\"9091\",\"On\":\"true\"},\"Empty\":{}}\n");
}

// The completion function, run by bash on given command lines: commands, options, and the
// modules and items of the file that the command line names.
TEST_F(CfghostTools, BashCompletesCommandsOptionsAndNamesFromTheFile) {
  const fs::path file = host.App().parent_path() / "Settings.xml";
  const fs::path system = host.App().parent_path() / "System.xml";
  // Completing names creates no file and leaves one that does not load alone.
  const fs::path missing = host.App().parent_path() / "nothere" / "x.xml";
  const fs::path typo = host.WriteBeside("Typo.xml", "<vexadoc><Net></Nt></vexadoc>");
  ASSERT_EQ(
      host.RunOn(file,
                 {"load",
                  host.WriteBeside("input", "Net.Port=1\nNet.Host=h\nNetwork.Mode=m\nUi.Theme=t\n")
                      .u8string()})
          .exitCode,
      0);
  ASSERT_EQ(host.RunOn(system, {"--system", "set", "Sys", "Level", "2"}).exitCode, 0);
  const fs::path script = host.WriteBeside("complete.sh",
                                           "source \"$1\"\n"
                                           "shift\n"
                                           "COMP_WORDS=(\"$@\")\n"
                                           "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                                           "_cfghost\n"
                                           "printf '[%s]' \"${COMPREPLY[@]}\"\n");
  const std::string cfghost = (host.App() / "cfghost").u8string();
  struct Case {
    std::vector<std::string> words;  // after the program's name; the last is completed
    const char* expected;
  };
  const Case cases[] = {
      {{"d"}, "[del][dump]"},
      {{"--fo"}, "[--format=json][--format=lines][--force]"},
      {{"help", "l"}, "[list][load]"},
      {{"--file", file.u8string(), "get", "N"}, "[Net][Network]"},
      {{"get", "--file", file.u8string(), "Net", ""}, "[Port][Host]"},
      {{"--file", file.u8string(), "del", "Ui", "T"}, "[Theme]"},
      {{"--system", "list", "--file", system.u8string(), ""}, "[Sys]"},
      {{"--file", file.u8string(), "get", "Net", "Port", ""}, "[]"},
      {{"--file", file.u8string(), "get", "Audio", ""}, "[]"},
      {{"--def"}, "[--default]"},
      {{"get", "--default", "x", "--file", file.u8string(), "U"}, "[Ui]"},
      {{"--file", missing.u8string(), "get", ""}, "[]"},
      {{"--file", typo.u8string(), "get", ""}, "[]"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {script.u8string(), CFGHOST_COMPLETION_PATH, cfghost};
    arguments.insert(arguments.end(), c.words.begin(), c.words.end());
    SCOPED_TRACE(c.words.back());
    const HostRun run = RunProgram("bash", arguments, host.App());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.expected);
  }
  EXPECT_FALSE(fs::exists(missing.parent_path()));
  EXPECT_EQ(ReadBytes(typo), "<vexadoc><Net></Nt></vexadoc>");
}

// A merge of many settings is one save: one rename of the file written beside it onto it.
// LeakSanitizer cannot run under ptrace, so a sanitizer build's leak check is off there.
TEST_F(CfghostTools, MergeOfManySettingsIsOneSave) {
  if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  const fs::path file = host.App().parent_path() / "Many.xml";
  ASSERT_EQ(host.RunOn(file, {"set", "A.x", "1"}).exitCode, 0);
  std::string lines;
  for (int i = 0; i < 2000; ++i)
    lines +=
        "M" + std::to_string(i % 7) + ".i" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  const fs::path input = host.WriteBeside("many.txt", lines);
  const fs::path trace = host.App().parent_path() / "trace.log";
  const HostRun run =
      RunProgram("/usr/bin/strace",
                 {"-f", "-e", "trace=rename,renameat,renameat2", "-o", trace.string(), "-E",
                  "ASAN_OPTIONS=detect_leaks=0", (host.App() / "cfghost").string(), "--file",
                  file.string(), "load", input.string()},
                 host.App());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::istringstream calls(ReadBytes(trace));
  int saves = 0;
  for (std::string call; std::getline(calls, call);)
    saves +=
        call.find("Many.xml.tmp") != std::string::npos && call.find(" = 0") != std::string::npos;
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(host.RunOn(file, {"get", "M3.i1998"}).out, "1998\n");
}

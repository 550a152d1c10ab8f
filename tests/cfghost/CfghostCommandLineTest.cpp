// cfghost's command line: help, wrong command lines, and where options may stand.
#include <gtest/gtest.h>

#include "HostRunner.h"

namespace {

// The tests run the program in a fresh HostFolder and check its exit code and the text it prints.
// This table pairs each command with its synopsis, which the help test expects both in the general
// help and at the start of the command's own help. A second table, inside its test, pairs wrong
// argument lists with the reason printed for them. Rewording a synopsis or a reason in the program
// means changing its row here too.
struct CommandCase {
  const char* name;
  const char* synopsis;
};
// The help test only looks for these rows in the output, so a command that the program has and
// this table lacks goes unnoticed.
const CommandCase kCommands[] = {
    {"get", "get [--format=json] [-z] [--default VALUE] MODULE ITEM | MODULE.ITEM"},
    {"set", "set MODULE ITEM VALUE | MODULE.ITEM VALUE"},
    {"del", "del MODULE [ITEM] | MODULE.ITEM"},
    {"list", "list [--format=json] [-z] [MODULE]"},
    {"dump", "dump [--format=json] [-z]"},
    {"load", "load [--format=json|-z|--xml] [--replace [--force]] [FILE]"},
    {"show", "show"},
    {"path", "path"},
    {"init", "init PATH"},
    {"help", "help [COMMAND]"},
};

}  // namespace

TEST(CfghostCommandLine, HelpDescribesEveryCommand) {
  HostFolder host;
  const HostRun help = host.Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  for (const CommandCase& command : kCommands) {
    SCOPED_TRACE(command.name);
    // The closing newline makes a synopsis that has grown at its end fail, even though the old
    // text is still its beginning.
    EXPECT_NE(help.out.find(std::string("  cfghost ") + command.synopsis + "\n"),
              std::string::npos);

    // Three ways to ask for one command's help, all alike.
    const std::string usage = std::string("Usage: cfghost [OPTIONS] ") + command.synopsis + "\n\n";
    const HostRun commandHelp = host.Run({command.name, "--help"});
    EXPECT_EQ(commandHelp.exitCode, 0);
    // Searching backwards from position 0 can match only at the very start, so this means "begins
    // with"; what follows the blank line is left free.
    EXPECT_EQ(commandHelp.out.rfind(usage, 0), 0u) << commandHelp.out;
    EXPECT_EQ(host.Run({"help", command.name}).out, commandHelp.out);
    EXPECT_EQ(host.Run({"-h", command.name}).out, commandHelp.out);
  }
  EXPECT_EQ(host.Run({"help"}).out, help.out);
  EXPECT_EQ(host.Run({"-h"}).out, help.out);
  // Help loads no library, so it makes no settings files.
  EXPECT_FALSE(fs::exists(host.SystemFile()));
}

TEST(CfghostCommandLine, WrongCommandLineExitsTwoWithUsage) {
  struct Case {
    std::vector<std::string> arguments;
    const char* reason;
  };
  // Two operands to set are read as a dotted key and its value, so "set Net Port" is refused
  // because the key Net has no dot, not because an operand is lacking.
  const Case cases[] = {
      {{}, "no command given"},
      {{"fetch", "Net", "Port"}, "unknown command fetch"},
      {{"get"}, "get needs more operands"},
      {{"get", "Net"}, "the key Net has no \".\" between MODULE and ITEM"},
      {{"get", "Net", "Port", "80"}, "get takes fewer operands"},
      {{"set", "Net"}, "set needs more operands"},
      {{"set", "Net", "Port"}, "the key Net has no \".\" between MODULE and ITEM"},
      {{"del"}, "del needs more operands"},
      {{"show", "Net"}, "show takes fewer operands"},
      {{"init"}, "init needs more operands"},
      {{"--quiet", "path"}, "unknown option --quiet"},
      {{"path", "--plugin"}, "--plugin needs a value"},
      {{"--log", "", "path"}, "--log needs a value"},
      {{"--file", "", "path"}, "--file needs a value"},
      {{"dump", "--format=yaml"}, "unknown format yaml: lines or json"},
      {{"set", "-z", "Net", "Port", "80"}, "-z does not apply to set"},
      {{"dump", "--xml"}, "--xml does not apply to dump"},
      {{"get", "--replace", "Net", "Port"}, "--replace does not apply to get"},
      {{"load", "--force"}, "--force goes with --replace"},
      {{"set", "--default", "1", "Net.Port", "80"}, "--default does not apply to set"},
      {{"get", "Net.Port", "--default"}, "--default needs a value"},
      {{"load", "--xml", "-z"}, "--format=json, -z and --xml exclude each other"},
      {{"init", "a.xml", "--file", "b.xml"}, "init names its file itself: drop --file"},
      {{"help", "fetch"}, "unknown command fetch"},
      {{"--system=yes", "path"}, "unknown option --system=yes"},
  };
  HostFolder host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const HostRun run = host.Run(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(std::string("cfghost: ") + c.reason + "\nUsage:\n", 0), 0u) << run.err;
  }
  // All cases share one folder, so this single check after the loop covers every run above.
  EXPECT_FALSE(fs::exists(host.SystemFile()));
}

TEST(CfghostCommandLine, DoubleDashEndsTheOptions) {
  HostFolder host;
  // After "--" the word --user is the value to store. The --system before it still counts as an
  // option, as the next read from the system settings shows.
  EXPECT_EQ(host.Run({"set", "--system", "--", "Net", "Port", "--user"}).exitCode, 0);
  EXPECT_EQ(host.Run({"get", "Net", "Port", "--system"}).out, "--user\n");
}

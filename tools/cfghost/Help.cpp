// cfghost's help texts.
#include "Help.h"

#include "CommandTable.h"

namespace {

// Builds the help, usage and version texts as strings and leaves the printing to the caller. The
// constant blocks for options, rules and exit codes are shared by HelpText and CommandHelpText,
// while what concerns a single command comes from the command table. Each block ends in a newline,
// so one more "\n" between two blocks makes exactly one empty line.
const char kOptions[] =
    "Options, anywhere on the command line:\n"
    "  --file PATH    work on the settings file PATH instead of the one beside cfghost:\n"
    "                 cfghost first checks that it is a regular file of at most 64 MiB\n"
    "                 that loads, and leaves one that does not alone (exit 3); then the\n"
    "                 service moves the document there. Only set, load and init create\n"
    "                 a missing file (and its last folder); the others exit 1\n"
    "  --system       the system settings, SysSetting.xml (document type 0)\n"
    "  --user         the user settings, userdata/UserSetting.xml (document type 1); the\n"
    "                 default. The last of the two given counts.\n"
    "  --format=json  get, list, dump print JSON; load reads it (--format=lines: the\n"
    "                 default)\n"
    "  -z, --null     get, list, dump end every record in a zero byte and print values\n"
    "                 as they are; load reads such records\n"
    "  --xml          load reads a settings file\n"
    "  --replace      load replaces the whole document\n"
    "  --force        load --replace drops what its input cannot carry\n"
    "  --default VALUE  get prints VALUE for a missing setting and exits 0\n"
    "  --plugin PATH  load the library at PATH instead of the one beside cfghost (on Linux,\n"
    "                 when none is there, the one in ../lib of an installed tree)\n"
    "  --log FILE     append the library's failure records to FILE\n"
    "  --verbose      show the library's log records of every level, and what it says\n"
    "                 of its files beside cfghost\n"
    "  -h, --help     print this help, or with a command that command's\n"
    "  --version      print cfghost's version\n"
    "  --             end of options: what follows are operands, even if they begin\n"
    "                 with \"-\"\n";

// This is wording only and enforces nothing, so a change to the rules themselves has to be
// repeated here by hand. Counting in UTF-16 units means that 130 characters beyond U+FFFF already
// fill a value: 130 times 2 is 260.
const char kRules[] =
    "Names, values and paths are UTF-8. Module and item names are XML names (a letter,\n"
    "\"_\" or \":\" first, then letters, digits, \".\", \"-\", \"_\" or \":\"; no spaces) of at\n"
    "most 260 bytes in UTF-8, compared case-sensitively. A value holds at most 260\n"
    "UTF-16 units (a character beyond U+FFFF takes two) of characters that XML 1.0\n"
    "allows: no control characters but tab, newline and carriage return, and neither\n"
    "U+FFFE nor U+FFFF.\n";

// The numbers are written out and not taken from the ExitCode enum, so both must be changed
// together.
const char kExitCodes[] =
    "Exit codes:\n"
    "  0  done\n"
    "  1  the setting, the module or the settings file does not exist\n"
    "  2  a wrong command line, a refused name or value, or a malformed load input\n"
    "  3  the settings file does not load (it is left alone), or memory ran out\n"
    "  4  the settings file cannot be written or created, or another process holds\n"
    "     its lock\n"
    "  5  the plug-in library cannot be loaded or gives no configuration file service\n";

// Gives one indented line for each row, in table order, so a new command appears in the help and
// the usage text without a change here. The std::string at the start of the sum is needed because
// two character pointers cannot be added.
std::string CommandList() {
  std::string text;
  for (size_t i = 0; i < kCommandCount; ++i)
    text += std::string("  cfghost ") + kCommands[i].synopsis + "\n";
  return text;
}

}  // namespace

// Puts the general help together from top to bottom: the introduction, the synopsis lines, then
// the shared blocks. It leaves out the commands' descriptions and points to "help COMMAND" for
// them.
std::string HelpText() {
  std::string text =
      "Usage: cfghost [OPTIONS] COMMAND [OPERANDS]\n"
      "\n"
      "cfghost loads the ConfigFilePlugin library as any host does and runs one command\n"
      "on its configuration file service. The service keeps its two settings files\n"
      "beside cfghost's executable, SysSetting.xml and userdata/UserSetting.xml\n"
      "(userdata\\UserSetting.xml on Windows), or where --file puts the one chosen.\n"
      "\n"
      "Commands:\n";
  text += CommandList();
  text += "Run 'cfghost help COMMAND' for what one command does.\n\n";
  text += kOptions;
  text += "\n";
  text += kRules;
  text +=
      "\n"
      "Failures are told in one line on standard error, \"cfghost: \" and the reason;\n"
      "--verbose adds the library's records: [level] module source:line message.\n"
      "\n";
  text += kExitCodes;
  return text;
}

// Prints the full option list for every command; the synopsis above it shows which of the limited
// options this one takes.
std::string CommandHelpText(Command command) {
  const CommandInfo& info = InfoOf(command);
  return std::string("Usage: cfghost [OPTIONS] ") + info.synopsis + "\n\n" + info.description +
         "\n" + kOptions + "\n" + kRules + "\n" + kExitCodes;
}

std::string UsageText() { return "Usage:\n" + CommandList() + "Run 'cfghost --help' for more.\n"; }

std::string VersionText() { return std::string("cfghost ") + CFGHOST_VERSION + "\n"; }

// Parsing cfghost's command line, and its help.
#include "CommandLine.h"

namespace {

struct CommandInfo {
  Command command;
  const char* name;
  size_t minOperands;
  size_t maxOperands;
  const char* synopsis;
  const char* description;
};

const CommandInfo kCommands[] = {
    {Command::Get, "get", 2, 2, "get [--system|--user] MODULE ITEM",
     "Prints the value of item ITEM of module MODULE, and a newline.\n"
     "Exits 1 when the setting cannot be read; the service's log line tells why\n"
     "(a missing module or item is logged at level 3: add --verbose to see it).\n"},
    {Command::Set, "set", 3, 3, "set [--system|--user] MODULE ITEM VALUE",
     "Writes VALUE (which may be empty) into item ITEM of module MODULE, creating the\n"
     "module and the item where needed, and rewrites the settings file.\n"
     "Exits 1 when the setting cannot be written.\n"},
    {Command::Del, "del", 1, 2, "del [--system|--user] MODULE [ITEM]",
     "Removes item ITEM of module MODULE, or the whole module when no ITEM is given,\n"
     "and rewrites the settings file. Exits 1 when nothing was removed.\n"},
    {Command::List, "list", 0, 1, "list [--system|--user] [MODULE]",
     "Prints the names of the modules, one a line; with MODULE, its items as\n"
     "ITEM=VALUE lines. Exits 1 when the document has no vexadoc root element or\n"
     "no such module.\n"},
    {Command::Show, "show", 0, 0, "show [--system|--user]",
     "Prints the document's text as the service holds it, byte for byte, with no\n"
     "newline added. Exits 1 when the document is empty.\n"},
    {Command::Path, "path", 0, 0, "path [--system|--user]",
     "Prints the path of the settings file. Exits 1 when the service holds none,\n"
     "because the file could not be prepared.\n"},
    {Command::Init, "init", 1, 1, "init PATH [--system|--user]",
     "Creates the settings file PATH, and its last folder, where missing, writes the\n"
     "default document into it when it is empty, and loads it unless the document is\n"
     "loaded already (which it is, from the file beside cfghost, in every new run).\n"
     "Exits 1 when that fails.\n"},
};

const char kOptions[] =
    "Options, anywhere on the command line:\n"
    "  --system       the system settings file SysSetting.xml (document type 0)\n"
    "  --user         the user settings file userdata/UserSetting.xml (document type 1);\n"
    "                 the default. The last of the two given counts.\n"
    "  --plugin PATH  load the library at PATH instead of the one beside cfghost (on Linux,\n"
    "                 when none is there, the one in ../lib of an installed tree)\n"
    "  --log FILE     append the service's log lines to FILE instead of standard error\n"
    "  --verbose      log levels 3 (setting missing) and 4 (document already loaded) too\n"
    "  --help         print this help, or with a command that command's\n"
    "  --             end of options: what follows are operands, even if they begin\n"
    "                 with \"--\"\n";

const CommandInfo* FindCommand(const std::string& name) {
  for (const CommandInfo& info : kCommands) {
    if (name == info.name) return &info;
  }
  return nullptr;
}

const CommandInfo& InfoOf(Command command) {
  for (const CommandInfo& info : kCommands) {
    if (info.command == command) return info;
  }
  return kCommands[0];  // every Command has an entry
}

std::string CommandList() {
  std::string text;
  for (const CommandInfo& info : kCommands)
    text += std::string("  cfghost ") + info.synopsis + "\n";
  return text;
}

bool Fail(std::string& error, const std::string& reason) {
  error = reason;
  return false;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& result,
                      std::string& error) {
  result = CommandLine();
  std::vector<std::string> words;
  bool bOptionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (bOptionsEnded || argument.compare(0, 2, "--") != 0) {
      words.push_back(argument);
    } else if (argument == "--") {
      bOptionsEnded = true;
    } else if (argument == "--help") {
      result.bHelp = true;
    } else if (argument == "--verbose") {
      result.bVerbose = true;
    } else if (argument == "--system") {
      result.type = kSystemDocument;
    } else if (argument == "--user") {
      result.type = kUserDocument;
    } else if (argument == "--plugin" || argument == "--log") {
      if (i + 1 == arguments.size() || arguments[i + 1].empty())
        return Fail(error, argument + " needs a value");
      (argument == "--plugin" ? result.pluginPath : result.logPath) = arguments[++i];
    } else {
      return Fail(error, "unknown option " + argument);
    }
  }

  if (words.empty()) return result.bHelp || Fail(error, "no command given");
  const CommandInfo* info = FindCommand(words[0]);
  if (info == nullptr) return Fail(error, "unknown command " + words[0]);
  result.bHasCommand = true;
  result.command = info->command;
  result.operands.assign(words.begin() + 1, words.end());
  if (result.bHelp) return true;
  if (result.operands.size() < info->minOperands)
    return Fail(error, std::string(info->name) + " needs more operands");
  if (result.operands.size() > info->maxOperands)
    return Fail(error, std::string(info->name) + " takes fewer operands");
  return true;
}

std::string HelpText() {
  std::string text =
      "Usage: cfghost [OPTIONS] COMMAND [OPERANDS]\n"
      "\n"
      "cfghost loads the ConfigFilePlugin library as any host does and runs one command\n"
      "on its configuration file service. The service keeps its two settings files\n"
      "beside cfghost's executable: SysSetting.xml and userdata/UserSetting.xml\n"
      "(userdata\\UserSetting.xml on Windows); 'cfghost path' prints where they are.\n"
      "Names, values and paths are UTF-8.\n"
      "\n"
      "Commands:\n";
  text += CommandList();
  text +=
      "Run 'cfghost COMMAND --help' for what one command does.\n"
      "\n";
  text += kOptions;
  text +=
      "\n"
      "Log lines: [level] module source:line message; level 2 is a failure.\n"
      "Exit codes: 0 done, 1 failed, 2 wrong command line.\n";
  return text;
}

std::string CommandHelpText(Command command) {
  const CommandInfo& info = InfoOf(command);
  return std::string("Usage: cfghost ") + info.synopsis + "\n\n" + info.description + "\n" +
         kOptions;
}

std::string UsageText() {
  return "Usage:\n" + CommandList() +
         "Options: --plugin PATH, --log FILE, --verbose. Run 'cfghost --help' for more.\n";
}

// Parsing cfghost's command line.
#include "CommandLine.h"

#include "CommandTable.h"
#include "LineFormat.h"

namespace {

// Turns the argument words into a CommandLine in two stages. ParseCommandLine first walks the
// arguments, storing option values straight into the result and collecting the other words. It
// then looks up the first word in the command table, and CheckCommand holds the options and
// operands against that entry before SplitDottedKey separates a dotted key. The checks that depend
// on the command wait for the end of the walk, because options may stand before or after it.
// Failures pass through Fail, whose false the caller returns directly; the result may then be
// partly filled.
bool Fail(std::string& error, const std::string& reason) {
  error = reason;
  return false;
}

// The options that take a value, as "--name VALUE" or "--name=VALUE".
std::string* ValueOption(const std::string& name, CommandLine& result, std::string& format) {
  // The pointer is the field itself, so the caller stores through it and can tell by its address
  // which option it has.
  if (name == "--file") return &result.filePath;
  if (name == "--plugin") return &result.pluginPath;
  if (name == "--log") return &result.logPath;
  if (name == "--format") return &format;
  if (name == "--default") return &result.defaultValue;
  return nullptr;
}

// Sets a flag option; false when there is no such option.
bool FlagOption(const std::string& name, CommandLine& result) {
  if (name == "--help" || name == "-h") {
    result.bHelp = true;
  } else if (name == "--version") {
    result.bVersion = true;
  } else if (name == "--verbose") {
    result.bVerbose = true;
  } else if (name == "--system") {
    result.type = kSystemDocument;
  } else if (name == "--user") {
    result.type = kUserDocument;
  } else if (name == "-z" || name == "--null") {
    result.bNull = true;
  } else if (name == "--xml") {
    result.bXml = true;
  } else if (name == "--replace") {
    result.bReplace = true;
  } else if (name == "--force") {
    result.bForce = true;
  } else {
    return false;
  }
  return true;
}

// Only words that begin with "--", and "-z" and "-h", are options: "-" and "-5" are operands.
bool IsOption(const std::string& word) {
  // compare clips the range to the word's length, so an empty or one-character word simply differs
  // from "--".
  return word.compare(0, 2, "--") == 0 || word == "-z" || word == "-h";
}

// get KEY, set KEY VALUE and del KEY: the key MODULE.ITEM becomes the operands MODULE ITEM.
// del's one operand without a "." is a module name, in which "\." stands for a ".".
bool SplitDottedKey(const CommandInfo& info, std::vector<std::string>& operands,
                    std::string& error) {
  const bool bKeyed =
      info.command == Command::Get || info.command == Command::Set || info.command == Command::Del;
  // One operand short of the maximum marks the dotted form: 1 of 2 for get and del, 2 of 3 for
  // set. With the full count the operands are already separate, and a "." in them is left alone.
  if (!bKeyed || operands.size() != info.maxOperands - 1) return true;
  std::string module;
  std::string item;
  if (ParseKey(operands[0], module, item)) {
    operands[0] = module;
    // The item goes in before any VALUE: "set Net.Port 80" becomes Net, Port, 80.
    operands.insert(operands.begin() + 1, item);
  } else if (info.command == Command::Del) {
    operands[0] = module;
  } else {
    return Fail(error, "the key " + operands[0] + " has no \".\" between MODULE and ITEM");
  }
  return true;
}

bool CheckCommand(const CommandInfo& info, bool bFormatGiven, CommandLine& result,
                  std::string& error) {
  // The options that only some commands take, and whether the command line gave them.
  const struct {
    unsigned bit;
    bool given;
    const char* name;
  } kLimited[] = {
      {kOptionFormat, bFormatGiven, "--format"}, {kOptionNull, result.bNull, "-z"},
      {kOptionXml, result.bXml, "--xml"},        {kOptionReplace, result.bReplace, "--replace"},
      {kOptionForce, result.bForce, "--force"},  {kOptionDefault, result.bHasDefault, "--default"},
  };
  // What counts is that an option was given, not its value: set has no option bits, so even
  // --format=lines is refused there.
  for (const auto& option : kLimited) {
    if (option.given && (info.options & option.bit) == 0)
      return Fail(error, std::string(option.name) + " does not apply to " + info.name);
  }
  if (result.operands.size() < info.minOperands)
    return Fail(error, std::string(info.name) + " needs more operands");
  if (result.operands.size() > info.maxOperands)
    return Fail(error, std::string(info.name) + " takes fewer operands");
  if (result.bForce && !result.bReplace) return Fail(error, "--force goes with --replace");
  // Each true adds 1, so --format=json with -z makes 2 and is refused. --format=lines adds nothing
  // and may stand beside -z or --xml.
  const int inputForms = (result.format == Format::Json) + result.bNull + result.bXml;
  if (inputForms > 1) return Fail(error, "--format=json, -z and --xml exclude each other");
  // init's minimum of one operand, checked above, makes operands[0] valid. An empty PATH must
  // fail, since an empty filePath means the service's own file.
  if (info.command == Command::Init) {
    if (!result.filePath.empty()) return Fail(error, "init names its file itself: drop --file");
    if (result.operands[0].empty()) return Fail(error, "init needs a path");
    result.filePath = result.operands[0];
  }
  return SplitDottedKey(info, result.operands, error);
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& result,
                      std::string& error) {
  result = CommandLine();
  std::vector<std::string> words;
  std::string format;
  bool bOptionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (bOptionsEnded || !IsOption(argument)) {
      words.push_back(argument);
      continue;
    }
    if (argument == "--") {
      bOptionsEnded = true;
      continue;
    }
    // Only the first "=" splits: --default=a=b gives the value a=b. Without one, substr takes the
    // whole argument as the name.
    const size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    if (std::string* value = ValueOption(name, result, format)) {
      if (equals != std::string::npos) {
        *value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        *value = arguments[++i];
      } else {
        return Fail(error, name + " needs a value");
      }
      // Only --default may be empty; for the other options an empty string means that they were
      // not given.
      if (value == &result.defaultValue) {
        result.bHasDefault = true;  // an empty default is a value too
      } else if (value->empty()) {
        return Fail(error, name + " needs a value");
      }
    } else if (equals != std::string::npos || !FlagOption(name, result)) {
      // A flag with "=" ends here too: --xml=1 is refused without setting bXml.
      return Fail(error, "unknown option " + argument);
    }
  }
  if (!format.empty()) {
    if (format != "json" && format != "lines")
      return Fail(error, "unknown format " + format + ": lines or json");
    result.format = format == "json" ? Format::Json : Format::Lines;
  }

  if (words.empty()) return result.bHelp || result.bVersion || Fail(error, "no command given");
  const CommandInfo* info = FindCommand(words[0]);
  if (info == nullptr) return Fail(error, "unknown command " + words[0]);
  result.operands.assign(words.begin() + 1, words.end());
  if (result.bHelp || result.bVersion) {  // "cfghost get --help" describes get
    result.bHasCommand = true;
    result.command = info->command;
    return true;
  }
  // help skips CheckCommand and so counts its operands itself. "help get" leaves the same bHelp,
  // bHasCommand and command as "get --help".
  if (info->command == Command::Help) {
    if (result.operands.size() > 1) return Fail(error, "help takes fewer operands");
    result.bHelp = true;
    if (result.operands.empty()) return true;
    info = FindCommand(result.operands[0]);
    if (info == nullptr) return Fail(error, "unknown command " + result.operands[0]);
    result.bHasCommand = true;
    result.command = info->command;
    return true;
  }
  result.bHasCommand = true;
  result.command = info->command;
  return CheckCommand(*info, !format.empty(), result, error);
}

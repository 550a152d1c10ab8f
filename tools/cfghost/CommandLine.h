// The command line of cfghost: one command with its operands, and the global options.
#ifndef CFGHOST_COMMANDLINE_H
#define CFGHOST_COMMANDLINE_H

#include <cstdint>
#include <string>
#include <vector>

enum class Command { Get, Set, Del, List, Show, Path, Init };

// Document type codes of the service.
enum : int32_t { kSystemDocument = 0, kUserDocument = 1 };

struct CommandLine {
  bool bHelp = false;        // --help: describe the command, or everything when none is named
  bool bHasCommand = false;  // false only with --help
  Command command = Command::Get;
  std::vector<std::string> operands;  // UTF-8, as many as the command takes
  int32_t type = kUserDocument;       // --system or --user, the last one given
  std::string pluginPath;             // --plugin, UTF-8; empty: the library beside cfghost
  std::string logPath;                // --log, UTF-8; empty: standard error
  bool bVerbose = false;              // --verbose: log levels 3 and 4 as well
};

// Parses the arguments, without the program name. Options may stand anywhere; "--" ends them,
// so that an operand may begin with "--". False, with the reason in error, when the command
// is unknown or missing, an option is unknown or lacks its value, or the command gets too
// few or too many operands.
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& result,
                      std::string& error);

// What --help prints: everything, or one command.
std::string HelpText();
std::string CommandHelpText(Command command);
// The short reminder printed after a wrong command line.
std::string UsageText();

#endif

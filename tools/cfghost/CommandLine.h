// The command line of cfghost: one command with its operands, and the options.
#ifndef CFGHOST_COMMANDLINE_H
#define CFGHOST_COMMANDLINE_H

#include <cstdint>
#include <string>
#include <vector>

enum class Command { Get, Set, Del, List, Dump, Load, Show, Path, Init, Help };

// How settings are printed and read: escaped lines, or JSON.
enum class Format { Lines, Json };

// Document type codes of the service.
enum : int32_t { kSystemDocument = 0, kUserDocument = 1 };

struct CommandLine {
  bool bHelp = false;        // --help, -h, help: describe the command, or all of cfghost
  bool bVersion = false;     // --version
  bool bHasCommand = false;  // false only with --help or --version
  Command command = Command::Get;
  std::vector<std::string> operands;  // UTF-8, as many as the command takes
  int32_t type = kUserDocument;       // --system or --user, the last one given
  std::string filePath;               // --file, or init's PATH, UTF-8; empty: the service's own
  std::string pluginPath;             // --plugin, UTF-8; empty: the library beside cfghost
  std::string logPath;                // --log, UTF-8; empty: standard error
  bool bVerbose = false;              // --verbose: the library's log records
  Format format = Format::Lines;      // --format
  bool bNull = false;                 // -z, --null: records end in a zero byte
  bool bXml = false;                  // load --xml: the input is a settings file
  bool bReplace = false;              // load --replace: the input replaces the document
  bool bForce = false;                // load --replace --force: drop what the input lacks
  bool bHasDefault = false;           // get --default: a missing setting reads as defaultValue
  std::string defaultValue;           // UTF-8, may be empty
};

// Parses the arguments, without the program name. Options may stand anywhere; "--" ends them,
// so that an operand may begin with "-". False, with the reason in error, when the command is
// unknown or missing, an option is unknown, lacks its value or does not apply to the command,
// or the command gets too few or too many operands. One dotted key MODULE.ITEM, as dump writes
// it, stands for get's, set's and del's operands MODULE ITEM; the operands come out split.
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& result,
                      std::string& error);

#endif

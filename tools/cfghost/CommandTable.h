// What cfghost knows of each command: its name, operands, options and help.
#ifndef CFGHOST_COMMANDTABLE_H
#define CFGHOST_COMMANDTABLE_H

#include <cstddef>
#include <string>

#include "CommandLine.h"

// The options that only some commands take.
enum CommandOption : unsigned {
  kOptionFormat = 1,    // --format
  kOptionNull = 2,      // -z, --null
  kOptionXml = 4,       // --xml
  kOptionReplace = 8,   // --replace
  kOptionForce = 16,    // --force
  kOptionDefault = 32,  // --default
};

struct CommandInfo {
  Command command;
  const char* name;
  size_t minOperands;
  size_t maxOperands;
  unsigned options;  // CommandOption bits
  const char* synopsis;
  const char* description;
};

// Every command, in the order the help lists them.
extern const CommandInfo kCommands[];
extern const size_t kCommandCount;

// Null when there is no such command.
const CommandInfo* FindCommand(const std::string& name);
const CommandInfo& InfoOf(Command command);

#endif

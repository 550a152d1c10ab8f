// The commands of cfghost, run on the library's configuration file service.
#ifndef CFGHOST_COMMANDS_H
#define CFGHOST_COMMANDS_H

#include <ostream>

#include "CommandLine.h"
#include "IConfigFileService.h"

// Runs the command of the command line (not a help request): its result goes to out, and
// cfghost's own sentence on a failure to err. Returns the exit code: 0 done, 1 failed. Every
// document and string taken from the service is gone when it returns.
int RunCommand(const CommandLine& commandLine, IConfigFileService& service, std::ostream& out,
               std::ostream& err);

#endif

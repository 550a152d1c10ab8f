// The commands of cfghost, run on one document of the library's configuration file service.
#ifndef CFGHOST_COMMANDS_H
#define CFGHOST_COMMANDS_H

#include <ostream>

#include "CommandLine.h"
#include "SettingsDocument.h"

// Opens the document as the command line says and runs its command (not a help request): the
// result goes to out, and cfghost's own sentence on a failure to err. Returns the exit code
// (ExitCode). Every document taken from the service is gone when it returns.
int RunCommand(const CommandLine& commandLine, CSettingsDocument& document, std::ostream& out,
               std::ostream& err);

#endif

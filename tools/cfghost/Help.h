// What cfghost prints for --help, --version and a wrong command line.
#ifndef CFGHOST_HELP_H
#define CFGHOST_HELP_H

#include <string>

#include "CommandLine.h"

// Everything, or one command.
std::string HelpText();
std::string CommandHelpText(Command command);
// The short reminder printed after a wrong command line.
std::string UsageText();
// "cfghost VERSION\n".
std::string VersionText();

#endif

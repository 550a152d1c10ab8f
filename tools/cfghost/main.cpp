// cfghost: a host of the ConfigFilePlugin library that runs one command on its configuration
// file service, and the example of how to host the library.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "CommandLine.h"
#include "Commands.h"
#include "HostPlatform.h"
#include "LogService.h"
#include "PluginHost.h"
#include "PluginSession.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  host::UseBinaryStandardOutput();  // values and documents leave byte for byte
  CommandLine commandLine;
  std::string error;
  if (!ParseCommandLine(host::CommandLineArguments(argc, argv), commandLine, error)) {
    std::cerr << "cfghost: " << error << '\n' << UsageText();
    return 2;
  }
  if (commandLine.bHelp) {
    std::cout << (commandLine.bHasCommand ? CommandHelpText(commandLine.command) : HelpText());
    return 0;
  }

  std::ofstream logFile;
  if (!commandLine.logPath.empty()) {
    logFile.open(fs::u8path(commandLine.logPath), std::ios::app);
    if (!logFile) {
      std::cerr << "cfghost: the log file " << commandLine.logPath << " cannot be opened\n";
      return 1;
    }
  }
  CLogService log(commandLine.logPath.empty() ? std::cerr : logFile, commandLine.bVerbose);
  CPluginHost host(log);

  // Destroyed before the host and the log service: the plug-in is released while they live.
  CPluginSession session;
  const fs::path library = commandLine.pluginPath.empty()
                               ? DefaultPluginPath()
                               : fs::absolute(fs::u8path(commandLine.pluginPath));
  if (!session.Open(library, host, error)) {
    std::cerr << "cfghost: " << error << '\n';
    return 1;
  }
  return RunCommand(commandLine, session.Service(), std::cout, std::cerr);
}

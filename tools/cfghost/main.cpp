// cfghost: a host of the ConfigFilePlugin library that runs one command on its configuration
// file service, and the example of how to host the library.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <string>

#include "CommandLine.h"
#include "Commands.h"
#include "ExitCodes.h"
#include "Help.h"
#include "HostPlatform.h"
#include "LogService.h"
#include "PluginHost.h"
#include "PluginSession.h"
#include "SettingsDocument.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  host::UseBinaryStandardStreams();  // values and documents pass byte for byte
  CommandLine commandLine;
  std::string error;
  if (!ParseCommandLine(host::CommandLineArguments(argc, argv), commandLine, error)) {
    std::cerr << "cfghost: " << error << '\n' << UsageText();
    return kExitUsage;
  }
  if (commandLine.bVersion) {
    std::cout << VersionText();
    return kExitDone;
  }
  if (commandLine.bHelp) {
    std::cout << (commandLine.bHasCommand ? CommandHelpText(commandLine.command) : HelpText());
    return kExitDone;
  }

  std::ofstream logFile;
  if (!commandLine.logPath.empty()) {
    logFile.open(fs::u8path(commandLine.logPath), std::ios::app);
    if (!logFile) {
      std::cerr << "cfghost: the log file " << commandLine.logPath << " cannot be opened\n";
      return kExitUsage;
    }
  }
  // The library's records go to the log file, or with --verbose to standard error.
  std::ostream* records = commandLine.logPath.empty()
                              ? (commandLine.bVerbose ? &std::cerr : nullptr)
                              : static_cast<std::ostream*>(&logFile);
  CLogService log(records, commandLine.bVerbose);
  CPluginHost host(log);

  // Destroyed before the host and the log service: the plug-in is released while they live.
  CPluginSession session;
  const fs::path library =
      commandLine.pluginPath.empty()
          ? DefaultPluginPath()
          : fs::absolute(fs::u8path(commandLine.pluginPath)).lexically_normal();
  if (!session.Open(library, host, error)) {
    std::cerr << "cfghost: " << error << '\n';
    return kExitNoPlugin;
  }
  // Memory runs out only on a document or input near the size caps; that is told, not aborted.
  try {
    CSettingsDocument document(session.Service(), commandLine.type, log);
    return RunCommand(commandLine, document, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << "cfghost: out of memory\n";
    return kExitCannotLoad;
  }
}

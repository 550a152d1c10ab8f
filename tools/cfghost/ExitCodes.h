// The exit codes of cfghost, for scripts; the help and the manual page list them.
#ifndef CFGHOST_EXITCODES_H
#define CFGHOST_EXITCODES_H

enum ExitCode : int {
  kExitDone = 0,
  kExitMissing = 1,      // the setting or module does not exist
  kExitUsage = 2,        // a wrong command line, a refused name or value, a malformed input
  kExitCannotLoad = 3,   // the settings file cannot be loaded
  kExitCannotWrite = 4,  // the settings file cannot be written or created
  kExitNoPlugin = 5,     // the plug-in cannot be loaded or gives no service
};

#endif

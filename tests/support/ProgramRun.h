// Runs a program through the system's command shell and captures what it prints.
#ifndef CFP_TESTS_PROGRAMRUN_H
#define CFP_TESTS_PROGRAMRUN_H

#include <string>
#include <vector>

#include "support/TestFiles.h"

struct HostRun {
  int exitCode;     // -1 when the program was ended by a signal
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error, read back as text
};

// Runs program with the UTF-8 arguments; its output goes through files in outputFolder, under
// names of this call alone, so that runs may overlap. Arguments must hold no shell-special
// characters ('"', '$', '`', '%') and not end in '\'.
HostRun RunProgram(const fs::path& program, const std::vector<std::string>& arguments,
                   const fs::path& outputFolder);

#endif

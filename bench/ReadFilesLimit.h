// The least that any load of the service's settings costs: the executable's path asked of the
// system, and the system file beside it and the user file below it read whole (open, fstat,
// read, close), with nothing parsed or kept. A load of ours does all of this and more.
#ifndef CONFIGFILEPLUGIN_BENCH_READFILESLIMIT_H
#define CONFIGFILEPLUGIN_BENCH_READFILESLIMIT_H

#include <string>

// False when a file cannot be read whole; sys and user then hold what was read.
bool ReadSettingsFilesOnly(std::string& sys, std::string& user);

#endif

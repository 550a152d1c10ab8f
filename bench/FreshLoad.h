// A load timed in a process started for it alone. A process's first load pays for what a warm
// loop has long paid: the heap's first pages, the code's first run and its first calls into
// shared libraries, as a host's start does. settings_bench starts itself with the arguments
// "--fresh-load <who> <file>", and the child prints the time of its one load and the heap the
// loaded document holds.
#ifndef CONFIGFILEPLUGIN_BENCH_FRESHLOAD_H
#define CONFIGFILEPLUGIN_BENCH_FRESHLOAD_H

#include <cstddef>
#include <string>

namespace fresh_load {

// Who loads: "ours" (a plug-in's first GetInterface, with the settings files beside the
// executable, file being the user file), "limit" (those files only read, see ReadFilesLimit.h),
// "pugixml" or "tinyxml2" (the bytes of file, read before the timing).
struct Figures {
  double seconds = 0;
  size_t heldBytes = 0;
};

// Starts settings_bench for one load by who and waits for its figures. False, with a reason in
// error, when the child cannot be started or reports no figures.
bool Measure(const std::string& who, const std::string& file, Figures& figures,
             std::string& error);

// In settings_bench's main, first: when the arguments ask for a fresh load, runs it and gives
// the process's exit code; otherwise -1.
int RunIfAsked(int argc, char** argv);

}  // namespace fresh_load

#endif

// Counts the heap use of the whole process: the benchmark executable replaces the global
// operator new and delete, and on Linux the loaded plug-in module allocates through them too.
// Sizes are what malloc gives (malloc_usable_size), so that a free subtracts what its
// allocation added.
#ifndef CONFIGFILEPLUGIN_BENCH_HEAPCOUNTER_H
#define CONFIGFILEPLUGIN_BENCH_HEAPCOUNTER_H

#include <cstddef>
#include <cstdint>

namespace heap {

// Allocations made through operator new since the process started.
uint64_t Allocations();
// Bytes held now.
size_t LiveBytes();
// The most bytes held at once since the last ResetPeak.
size_t PeakBytes();
// Starts a new peak from the bytes held now.
void ResetPeak();

}  // namespace heap

#endif

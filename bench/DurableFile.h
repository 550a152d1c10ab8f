// The least a durable replacement of a file costs: the bytes written to "<path>.tmp", flushed
// to the disk, renamed over the file, and the folder flushed so that the rename survives a
// crash. The peers' writes end with it, and with the document's bytes alone it is the limit
// of this machine for a write.
#ifndef CONFIGFILEPLUGIN_BENCH_DURABLEFILE_H
#define CONFIGFILEPLUGIN_BENCH_DURABLEFILE_H

#include <cstddef>
#include <string>

// False when any step fails.
bool ReplaceFileDurably(const std::string& path, const char* bytes, size_t size);

#endif

// The benchmarks of one document, registered under names "<job>/<who>/<label>", where who is
// "ours" (the service through the loaded plug-in module), "pugixml", "tinyxml2" or "limit"
// (what this machine cannot beat). The document must outlive the run.
#ifndef CONFIGFILEPLUGIN_BENCH_BENCHMARKS_H
#define CONFIGFILEPLUGIN_BENCH_BENCHMARKS_H

#include "BenchDocument.h"

// load: a fresh plug-in's first GetInterface, which loads both settings files, against the
// peers' parse of the same bytes and a memcpy of them.
void RegisterLoadBenchmarks(const BenchDocument& doc);
// read: one setting through GetSysSetting against the peers' lookup on their parsed document
// (and on a copy of it, as the service reads a copy of its document); read-threads: the same
// from 1, 2, 4 and 8 threads at once.
void RegisterReadBenchmarks(const BenchDocument& doc);
// write: SetUserSetting, which rewrites the file, against the peers' copy, edit, serialisation
// and durable replacement, and the durable replacement of the bytes alone; remove:
// DelSysSetting.
void RegisterWriteBenchmarks(const BenchDocument& doc);

#endif

// The benchmarks of one document, registered under names "<job>/<who>/<label>", where who is
// "ours" (the service through the loaded plug-in module), "pugixml", "tinyxml2" or "limit"
// (what this machine cannot beat). The document must outlive the run.
#ifndef CONFIGFILEPLUGIN_BENCH_BENCHMARKS_H
#define CONFIGFILEPLUGIN_BENCH_BENCHMARKS_H

#include <benchmark/benchmark.h>

#include <string>

#include "BenchDocument.h"

// Registers run(state, &doc, extra...) as "<what>/<label>", timed in microseconds.
template <typename Run, typename... Extra>
benchmark::internal::Benchmark* Register(const BenchDocument& doc, const std::string& what, Run run,
                                         Extra... extra) {
  return benchmark::RegisterBenchmark(doc.Name(what).c_str(), run, &doc, extra...)
      ->Unit(benchmark::kMicrosecond);
}

// How often the jobs that hang most on the rest of the machine (several threads, the disk) run;
// the summary takes their median.
constexpr int kNoisyRepetitions = 5;
// Marks a job as one of those.
inline benchmark::internal::Benchmark* Repeated(benchmark::internal::Benchmark* job) {
  return job->Repetitions(kNoisyRepetitions)->ReportAggregatesOnly(true);
}

// load: a fresh plug-in's first GetInterface, which loads both settings files, against the
// peers' parse of the same bytes and a memcpy of them.
void RegisterLoadBenchmarks(const BenchDocument& doc);
// read: one setting through GetSysSetting against the peers' lookup on their parsed document
// (and on a copy of it, as the service reads a copy of its document); read-threads: the same
// from 1, 2, 4 and 8 threads at once; read-beside-writer: 8 reader threads while another
// thread writes to the same document back to back.
void RegisterReadBenchmarks(const BenchDocument& doc);
// write: SetUserSetting, which rewrites the file, against the peers' copy, edit, serialisation
// and durable replacement, and the durable replacement of the bytes alone; remove:
// DelSysSetting.
void RegisterWriteBenchmarks(const BenchDocument& doc);

#endif

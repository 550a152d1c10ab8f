// Loads, each in a process of its own (FreshLoad.h): a host loads its settings once, at its
// start, with nothing warmed up. An iteration's time is the child's load alone; heap_bytes is
// what the loaded document holds on the heap, file_bytes what was loaded.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Benchmarks.h"
#include "DurableFile.h"
#include "FreshLoad.h"
#include "HostPlatform.h"
#include "ServiceSession.h"
#include "win32/SettingsFormat.h"

using namespace cfp;

namespace {

// Processes started for a load, one per repetition; the summary takes the median, so that a
// process that the rest of the machine held up does not count.
constexpr int kFreshLoads = 25;

void SetMemoryCounters(benchmark::State& state, size_t heldBytes, size_t fileBytes) {
  state.counters["heap_bytes"] = benchmark::Counter(static_cast<double>(heldBytes));
  state.counters["file_bytes"] = benchmark::Counter(static_cast<double>(fileBytes));
}

// Runs one load by who in a fresh process per iteration (one iteration per repetition).
size_t TimeFreshLoads(benchmark::State& state, const std::string& who, const std::string& file) {
  fresh_load::Figures figures;
  for (auto _ : state) {
    std::string error;
    if (!fresh_load::Measure(who, file, figures, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(figures.seconds);
  }
  return figures.heldBytes;
}

// The service's files beside the executable: a new system file and the document as the user
// file, both flushed to the disk first. Gives the user file's path, or an empty one when they
// cannot be written.
std::string PlaceSettingsFiles(const BenchDocument& doc) {
  const std::string folder = ExecutableFolder();
  const std::string userFile =
      folder + host::WideToUtf8(kUserFolderName) + "/" + host::WideToUtf8(kUserFileName);
  const std::string& text = doc.settings.text;
  if (!ReplaceFileDurably(folder + host::WideToUtf8(kSysFileName), kDefaultDocument,
                          kDefaultDocumentSize) ||
      !ReplaceFileDurably(userFile, text.data(), text.size())) {
    return std::string();
  }
  return userFile;
}

// who is "ours", whose child makes a plug-in and its first GetInterface loads both files, or
// "limit", whose child only reads them.
void LoadSettingsFiles(benchmark::State& state, const BenchDocument* doc, const char* who) {
  const std::string userFile = PlaceSettingsFiles(*doc);
  if (userFile.empty()) {
    state.SkipWithError("the settings files cannot be written beside the executable");
    return;
  }
  const size_t heldBytes = TimeFreshLoads(state, who, userFile);
  SetMemoryCounters(state, heldBytes, doc->settings.text.size() + kDefaultDocumentSize);
}

// A peer's parse of the document's file, read into memory before the timing.
void LoadPeer(benchmark::State& state, const BenchDocument* doc, const char* who) {
  const size_t heldBytes = TimeFreshLoads(state, who, doc->file);
  SetMemoryCounters(state, heldBytes, doc->settings.text.size());
}

void MemcpyLimit(benchmark::State& state, const BenchDocument* doc) {
  const std::string& text = doc->settings.text;
  std::vector<char> copy(text.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), text.data(), text.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

}  // namespace

void RegisterLoadBenchmarks(const BenchDocument& doc) {
  const auto fresh = [](benchmark::internal::Benchmark* job) {
    job->UseManualTime()->Iterations(1)->Repetitions(kFreshLoads)->ReportAggregatesOnly(true);
  };
  for (const char* who : {"ours", "limit"})
    fresh(Register(doc, std::string("load/") + who, LoadSettingsFiles, who));
  for (const char* who : {"pugixml", "tinyxml2"})
    fresh(Register(doc, std::string("load/") + who, LoadPeer, who));
  Register(doc, "memcpy/limit", MemcpyLimit);
}

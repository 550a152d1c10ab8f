// Writes and removals, each a durable rewrite of the whole file. The written value alternates
// between two of the same length, so that every write changes the file and its size stays.
// peak_heap_bytes is the most heap that one write held above what was held before it;
// file_bytes the size of the file written. Ours is also timed against the limit's write made
// right after each of its writes (paired_limit_us).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "Benchmarks.h"
#include "DurableFile.h"
#include "Elapsed.h"
#include "HeapCounter.h"
#include "PugixmlPeer.h"
#include "ServiceSession.h"
#include "Tinyxml2Peer.h"

namespace {

const char* const kValues[2] = {"written by the benchmark: one", "written by the benchmark: two"};
const WideChar* const kWideValues[2] = {CFP_WIDE("written by the benchmark: one"),
                                        CFP_WIDE("written by the benchmark: two")};

// Runs write(value index) once per iteration, which replaces the file at path, and keeps its
// peak heap use.
template <typename Write>
void Measure(benchmark::State& state, const std::string& path, Write write) {
  size_t peakBytes = 0;
  int next = 0;
  for (auto _ : state) {
    const size_t before = heap::LiveBytes();
    heap::ResetPeak();
    if (!write(next)) {
      state.SkipWithError("the write failed");
      return;
    }
    peakBytes = std::max(peakBytes, heap::PeakBytes() - before);
    next = 1 - next;
  }
  state.counters["peak_heap_bytes"] = benchmark::Counter(static_cast<double>(peakBytes));
  std::error_code error;
  const uintmax_t fileBytes = std::filesystem::file_size(path, error);
  state.counters["file_bytes"] = benchmark::Counter(error ? 0.0 : static_cast<double>(fileBytes));
}

// Each iteration times a write of ours, then the limit's durable write of the document's bytes
// beside it, so that both meet the same state of the disk: the iteration's time is ours, and
// paired_limit_us the mean time of the limit's writes between them.
void WriteOurs(benchmark::State& state, const BenchDocument* doc) {
  IConfigFileService* service = SharedServiceOn(doc->file);
  if (service == nullptr) {
    state.SkipWithError("the service cannot be had on the document");
    return;
  }
  const std::string limitPath = doc->folder + doc->settings.label + "-paired-limit.xml";
  const std::string& text = doc->settings.text;
  double limitSeconds = 0;
  Measure(state, doc->file, [&](int value) {
    const auto start = Clock::now();
    const bool written =
        service->SetUserSetting(doc->module.c_str(), doc->writeItem.c_str(), kWideValues[value], 1);
    state.SetIterationTime(SecondsSince(start));
    const auto limitStart = Clock::now();
    const bool limited = ReplaceFileDurably(limitPath, text.data(), text.size());
    limitSeconds += SecondsSince(limitStart);
    return written && limited;
  });
  if (state.iterations() > 0) {
    state.counters["paired_limit_us"] =
        benchmark::Counter(limitSeconds * 1e6 / static_cast<double>(state.iterations()));
  }
}

void WritePugixml(benchmark::State& state, const BenchDocument* doc) {
  const std::string path = doc->folder + doc->settings.label + "-pugixml.xml";
  Measure(state, path, [&](int value) {
    return pugixml_peer::Write(doc->pugixmlFaithful, doc->settings, kValues[value], path);
  });
}

void WriteTinyxml2(benchmark::State& state, const BenchDocument* doc) {
  const std::string path = doc->folder + doc->settings.label + "-tinyxml2.xml";
  Measure(state, path, [&](int value) {
    return tinyxml2_peer::Write(doc->tinyxml2, doc->settings, kValues[value], path);
  });
}

void WriteLimit(benchmark::State& state, const BenchDocument* doc) {
  const std::string path = doc->folder + doc->settings.label + "-limit.xml";
  const std::string& text = doc->settings.text;
  Measure(state, path, [&](int) { return ReplaceFileDurably(path, text.data(), text.size()); });
}

// Each iteration times the removal of the module's last item; putting it back is not timed.
void RemoveOurs(benchmark::State& state, const BenchDocument* doc) {
  IConfigFileService* service = SharedServiceOn(doc->file);
  if (service == nullptr) {
    state.SkipWithError("the service cannot be had on the document");
    return;
  }
  const WideChar* module = doc->module.c_str();
  const WideChar* item = doc->removeItem.c_str();
  for (auto _ : state) {
    const auto start = Clock::now();
    const bool removed = service->DelSysSetting(module, item, 1);
    state.SetIterationTime(SecondsSince(start));
    if (!removed || !service->SetUserSetting(module, item, kWideValues[0], 1)) {
      state.SkipWithError("the item is not removed or not put back");
      return;
    }
  }
}

}  // namespace

void RegisterWriteBenchmarks(const BenchDocument& doc) {
  Repeated(Register(doc, "write/ours", WriteOurs)->UseManualTime());
  Repeated(Register(doc, "write/pugixml", WritePugixml));
  Repeated(Register(doc, "write/tinyxml2", WriteTinyxml2));
  Repeated(Register(doc, "write/limit", WriteLimit));
  Repeated(Register(doc, "remove/ours", RemoveOurs)->UseManualTime());
}

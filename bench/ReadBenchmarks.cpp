// Reads of the middle item of the middle module into a buffer of 300 units. Every reader's
// value is checked against the generated one first. allocs is the heap allocations per read,
// made by anyone in the process (the plug-in module allocates through this executable's
// operator new).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Benchmarks.h"
#include "Elapsed.h"
#include "HeapCounter.h"
#include "PugixmlPeer.h"
#include "ServiceSession.h"
#include "Tinyxml2Peer.h"

namespace {

const uint32_t kBufferUnits = 300;

// Whether read gives the generated value.
template <typename Reader>
bool ReadsTheValue(const BenchDocument& doc, Reader read) {
  WideChar buffer[kBufferUnits];
  return read(buffer) == doc.value.size() + 1 && WideString(buffer) == doc.value;
}

template <typename Reader>
void Measure(benchmark::State& state, const BenchDocument& doc, Reader read) {
  WideChar buffer[kBufferUnits];
  if (!ReadsTheValue(doc, read)) {
    state.SkipWithError("the setting is not read as it was generated");
    return;
  }
  const uint64_t allocations = heap::Allocations();
  for (auto _ : state) benchmark::DoNotOptimize(read(buffer));
  // Allocations are counted for the whole process, so only a lone thread can own them.
  if (state.threads() == 1) {
    state.counters["allocs"] = benchmark::Counter(
        static_cast<double>(heap::Allocations() - allocations), benchmark::Counter::kAvgIterations);
  }
  state.SetItemsProcessed(state.iterations());
}

void ReadOurs(benchmark::State& state, const BenchDocument* doc) {
  IConfigFileService* service = SharedServiceOn(doc->file);
  if (service == nullptr) {
    state.SkipWithError("the service cannot be had on the document");
    return;
  }
  Measure(state, *doc, [&](WideChar* buffer) {
    return service->GetSysSetting(doc->module.c_str(), doc->item.c_str(), buffer, kBufferUnits, 1);
  });
}

// read-paired/ours: batches of reads of ours, each followed on the same thread by pugixml's bare
// lookups for as long as the batch took, timed apart; ours_us and pugixml_us are their times
// per read. The target compares the two, which met the same processor at the same moments: a
// virtual processor runs at half speed for seconds at a time while its sibling on the host is
// busy, so two jobs run one after the other may not.
constexpr int kPairedBatch = 64;
// pugixml's lookups go in groups of this many between two looks at the clock.
constexpr int kPairedGroup = 8;

void ReadPaired(benchmark::State& state, const BenchDocument* doc) {
  IConfigFileService* service = SharedServiceOn(doc->file);
  if (service == nullptr) {
    state.SkipWithError("the service cannot be had on the document");
    return;
  }
  const auto ours = [&](WideChar* buffer) {
    return service->GetSysSetting(doc->module.c_str(), doc->item.c_str(), buffer, kBufferUnits, 1);
  };
  const auto pugixml = [&](WideChar* buffer) {
    return pugixml_peer::Read(doc->pugixml, doc->settings, buffer, kBufferUnits);
  };
  if (!ReadsTheValue(*doc, ours) || !ReadsTheValue(*doc, pugixml)) {
    state.SkipWithError("the setting is not read as it was generated");
    return;
  }
  WideChar buffer[kBufferUnits];
  double oursSeconds = 0;
  double pugixmlSeconds = 0;
  double pugixmlReads = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    for (int i = 0; i < kPairedBatch; ++i) benchmark::DoNotOptimize(ours(buffer));
    const double oursBatch = SecondsSince(start);
    start = Clock::now();
    double pugixmlBatch = 0;
    do {
      for (int i = 0; i < kPairedGroup; ++i) benchmark::DoNotOptimize(pugixml(buffer));
      pugixmlReads += kPairedGroup;
      pugixmlBatch = SecondsSince(start);
    } while (pugixmlBatch < oursBatch);
    state.SetIterationTime(oursBatch + pugixmlBatch);
    oursSeconds += oursBatch;
    pugixmlSeconds += pugixmlBatch;
  }
  const double oursReads = static_cast<double>(state.iterations()) * kPairedBatch;
  state.counters["ours_us"] = benchmark::Counter(oursSeconds * 1e6 / oursReads);
  state.counters["pugixml_us"] = benchmark::Counter(pugixmlSeconds * 1e6 / pugixmlReads);
}

void ReadPugixml(benchmark::State& state, const BenchDocument* doc) {
  Measure(state, *doc, [&](WideChar* buffer) {
    return pugixml_peer::Read(doc->pugixml, doc->settings, buffer, kBufferUnits);
  });
}

void ReadPugixmlCopy(benchmark::State& state, const BenchDocument* doc) {
  Measure(state, *doc, [&](WideChar* buffer) {
    pugi::xml_document copy;
    copy.reset(doc->pugixml);
    return pugixml_peer::Read(copy, doc->settings, buffer, kBufferUnits);
  });
}

void ReadTinyxml2(benchmark::State& state, const BenchDocument* doc) {
  Measure(state, *doc, [&](WideChar* buffer) {
    return tinyxml2_peer::Read(doc->tinyxml2, doc->settings, buffer, kBufferUnits);
  });
}

void ReadTinyxml2Copy(benchmark::State& state, const BenchDocument* doc) {
  Measure(state, *doc, [&](WideChar* buffer) {
    tinyxml2::XMLDocument copy;
    doc->tinyxml2.DeepCopy(&copy);
    return tinyxml2_peer::Read(copy, doc->settings, buffer, kBufferUnits);
  });
}

// Reads timed one by one, as the readers beside a writer are: while the benchmark's threads
// read, with writing one more thread writes an item of the same document back to back, each
// write a save of the whole file. p99_us is the 99th percentile of one read, averaged over the
// reader threads. Without writing, the same loop gives the readers' rate alone, which carries
// the same cost of the timing.
void ReadTimed(benchmark::State& state, const BenchDocument* doc, bool writing) {
  IConfigFileService* service = SharedServiceOn(doc->file);
  if (service == nullptr) {
    state.SkipWithError("the service cannot be had on the document");
    return;
  }
  std::atomic<bool> keepWriting{true};
  std::thread writer;
  if (writing && state.thread_index() == 0) {
    writer = std::thread([&] {
      const WideString item = CFP_WIDE("BesideTheReaders");
      for (int n = 0; keepWriting; ++n) {
        service->SetUserSetting(doc->module.c_str(), item.c_str(),
                                n % 2 ? CFP_WIDE("odd") : CFP_WIDE("even"), 1);
      }
    });
  }
  WideChar buffer[kBufferUnits];
  std::vector<double> micros;
  micros.reserve(1 << 20);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(
        service->GetSysSetting(doc->module.c_str(), doc->item.c_str(), buffer, kBufferUnits, 1));
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  if (writer.joinable()) {
    keepWriting = false;
    writer.join();
  }
  if (micros.empty()) return;
  const auto p99 = micros.begin() + static_cast<std::ptrdiff_t>(micros.size() * 99 / 100);
  std::nth_element(micros.begin(), p99, micros.end());
  state.counters["p99_us"] = benchmark::Counter(*p99, benchmark::Counter::kAvgThreads);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

void RegisterReadBenchmarks(const BenchDocument& doc) {
  // The two that a target compares, repeated: a read takes a tenth of a microsecond, and one
  // run of either can meet a machine busier than the other's.
  Repeated(Register(doc, "read/ours", ReadOurs));
  Repeated(Register(doc, "read/pugixml", ReadPugixml));
  Repeated(Register(doc, "read-paired/ours", ReadPaired)->UseManualTime());
  Register(doc, "read/pugixml-copy", ReadPugixmlCopy);
  Register(doc, "read/tinyxml2", ReadTinyxml2);
  Register(doc, "read/tinyxml2-copy", ReadTinyxml2Copy);
  // Wall time, so that items_per_second is the reads of all threads together. tinyxml2 decodes
  // a text on its first read, in place, so its documents take one reader only.
  Repeated(Register(doc, "read-threads/ours", ReadOurs)->ThreadRange(1, 8)->UseRealTime());
  Repeated(Register(doc, "read-threads/pugixml", ReadPugixml)->ThreadRange(1, 8)->UseRealTime());
  Repeated(Register(doc, "read-timed/ours", ReadTimed, false)->Threads(8)->UseRealTime());
  Repeated(Register(doc, "read-beside-writer/ours", ReadTimed, true)->Threads(8)->UseRealTime());
}

// Loads. Each iteration times only the load; the document is destroyed outside the timing.
// heap_bytes is what the loaded document holds on the heap, file_bytes what was loaded.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Benchmarks.h"
#include "DurableFile.h"
#include "HeapCounter.h"
#include "HostPlatform.h"
#include "PugixmlPeer.h"
#include "ServiceSession.h"
#include "Tinyxml2Peer.h"
#include "win32/SettingsFormat.h"

using namespace cfp;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void SetMemoryCounters(benchmark::State& state, size_t heldBytes, size_t fileBytes) {
  state.counters["heap_bytes"] = benchmark::Counter(static_cast<double>(heldBytes));
  state.counters["file_bytes"] = benchmark::Counter(static_cast<double>(fileBytes));
}

// The service's files beside the executable: a new system file and the document as the user
// file, both flushed to the disk first. Each iteration makes a plug-in, whose first GetInterface
// loads both, and releases it.
void LoadOurs(benchmark::State& state, const BenchDocument* doc) {
  CloseSharedService();
  const std::string folder = ExecutableFolder();
  const std::string userFile =
      folder + host::WideToUtf8(kUserFolderName) + "/" + host::WideToUtf8(kUserFileName);
  const std::string& text = doc->settings.text;
  if (!ReplaceFileDurably(folder + host::WideToUtf8(kSysFileName), kDefaultDocument,
                          kDefaultDocumentSize) ||
      !ReplaceFileDurably(userFile, text.data(), text.size())) {
    state.SkipWithError("the settings files cannot be written beside the executable");
    return;
  }
  size_t heldBytes = 0;
  for (auto _ : state) {
    ServiceSession session;
    const size_t before = heap::LiveBytes();
    const Clock::time_point start = Clock::now();
    const bool opened = session.Open();
    state.SetIterationTime(SecondsSince(start));
    heldBytes = heap::LiveBytes() - before;
    if (!opened) {
      state.SkipWithError("the plug-in or its service cannot be made");
      return;
    }
  }
  SetMemoryCounters(state, heldBytes, text.size() + kDefaultDocumentSize);
}

template <typename Document, typename Load>
void LoadPeer(benchmark::State& state, const BenchDocument* doc, Load load) {
  size_t heldBytes = 0;
  for (auto _ : state) {
    Document peer;
    const size_t before = heap::LiveBytes();
    const Clock::time_point start = Clock::now();
    const bool loaded = load(peer, doc->settings.text);
    state.SetIterationTime(SecondsSince(start));
    heldBytes = heap::LiveBytes() - before;
    if (!loaded) {
      state.SkipWithError("the peer does not parse the document");
      return;
    }
  }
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
  Register(doc, "load/ours", LoadOurs)->UseManualTime();
  Register(doc, "load/pugixml", LoadPeer<pugi::xml_document, decltype(&pugixml_peer::Load)>,
           &pugixml_peer::Load)
      ->UseManualTime();
  Register(doc, "load/tinyxml2", LoadPeer<tinyxml2::XMLDocument, decltype(&tinyxml2_peer::Load)>,
           &tinyxml2_peer::Load)
      ->UseManualTime();
  Register(doc, "memcpy/limit", MemcpyLimit);
}

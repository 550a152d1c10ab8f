// The document class as the service uses it: a settings document loaded from its text, and a
// setting read from or written to a copy of the loaded document. Each runs at 64 KiB and 1 MiB.
#include <benchmark/benchmark.h>

#include <string>

#include "SettingsDocument.h"
#include "win32/SettingsFormat.h"
#include "xml/MarkupSTL.h"

namespace {

void LoadSettings(benchmark::State& state) {
  const std::string text = MakeSettingsDocument(static_cast<size_t>(state.range(0))).text;
  for (auto _ : state) {
    CMarkupSTL doc;
    if (!doc.SetDoc(text.c_str())) state.SkipWithError("the document does not parse");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void ReadSetting(benchmark::State& state) {
  const SettingsDocument settings = MakeSettingsDocument(static_cast<size_t>(state.range(0)));
  CMarkupSTL stored;
  stored.SetDoc(settings.text.c_str());
  for (auto _ : state) {
    CMarkupSTL doc(stored);
    if (!doc.FindElem(kRootElement) || !doc.IntoElem() ||
        !doc.FindElem(settings.lastModule.c_str()) ||
        !doc.FindChildElem(settings.lastItem.c_str())) {
      state.SkipWithError("the setting is not found");
    }
    benchmark::DoNotOptimize(doc.GetChildData());
  }
}

// SetChildData takes this copy's own text and index first, as every write of the service does.
void WriteSetting(benchmark::State& state) {
  const SettingsDocument settings = MakeSettingsDocument(static_cast<size_t>(state.range(0)));
  CMarkupSTL stored;
  stored.SetDoc(settings.text.c_str());
  for (auto _ : state) {
    CMarkupSTL doc(stored);
    if (!doc.FindElem(kRootElement) || !doc.FindChildElem(settings.lastModule.c_str()) ||
        !doc.IntoElem() || !doc.FindChildElem(settings.lastItem.c_str()) ||
        !doc.SetChildData("new value")) {
      state.SkipWithError("the setting is not written");
    }
    benchmark::DoNotOptimize(doc.GetDoc().data());
  }
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(LoadSettings)->Apply(Sizes);
BENCHMARK(ReadSetting)->Apply(Sizes);
BENCHMARK(WriteSetting)->Apply(Sizes);

BENCHMARK_MAIN();

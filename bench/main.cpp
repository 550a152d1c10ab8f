// settings_bench: the configuration file service, through the plug-in module beside this
// executable, against pugixml and tinyxml2 and against the limits of the machine, on settings
// documents of about 4 KiB, 64 KiB, 1 MiB and 16 MiB and on one module of 100,000 items. Takes
// Google Benchmark's options (--benchmark_out=FILE --benchmark_out_format=json for the
// summary); started with "--fresh-load <who> <file>", it makes one timed load (FreshLoad.h).
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "BenchDocument.h"
#include "Benchmarks.h"
#include "FreshLoad.h"
#include "HostPlatform.h"
#include "PugixmlPeer.h"
#include "ServiceSession.h"
#include "win32/SettingsFormat.h"

using namespace cfp;

namespace {

std::vector<std::unique_ptr<BenchDocument>> MakeDocuments(const std::string& folder) {
  std::vector<SettingsDocument> settings;
  settings.push_back(MakeSettingsDocumentOfSize("4KiB", 4 << 10));
  settings.push_back(MakeSettingsDocumentOfSize("64KiB", 64 << 10));
  settings.push_back(MakeSettingsDocumentOfSize("1MiB", 1 << 20));
  settings.push_back(MakeSettingsDocumentOfSize("16MiB", 16 << 20));
  settings.push_back(MakeSettingsDocument("100000items", 1, 100000));
  std::vector<std::unique_ptr<BenchDocument>> documents;
  for (SettingsDocument& document : settings)
    documents.push_back(std::make_unique<BenchDocument>(std::move(document), folder));
  return documents;
}

}  // namespace

int main(int argc, char** argv) {
  const int freshLoad = fresh_load::RunIfAsked(argc, argv);
  if (freshLoad >= 0) return freshLoad;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  const std::string folder = ExecutableFolder();
  const std::string documentFolder = folder + "documents/";
  mkdir(documentFolder.c_str(), 0755);
  mkdir((folder + host::WideToUtf8(kUserFolderName)).c_str(), 0755);
  pugixml_peer::AllocateThroughOperatorNew();
  std::vector<std::unique_ptr<BenchDocument>> documents;
  try {
    documents = MakeDocuments(documentFolder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  for (const auto& doc : documents) {
    RegisterLoadBenchmarks(*doc);
    RegisterReadBenchmarks(*doc);
    RegisterWriteBenchmarks(*doc);
  }
  benchmark::RunSpecifiedBenchmarks();
  CloseSharedService();
  benchmark::Shutdown();
  return 0;
}

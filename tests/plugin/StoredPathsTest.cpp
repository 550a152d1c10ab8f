// The settings files lie beside the host's executable, wherever the library is. The test copies
// its own executable into a fresh folder and runs the copy there; the copy loads the library
// from the build folder and checks the paths that the service reports.
#include <gtest/gtest.h>

#include "HostPlatform.h"
#include "IConfigFileService.h"
#include "os/Os.h"
#include "support/LoadedPlugin.h"
#include "support/ServiceFixture.h"
#include "support/TestFiles.h"

using namespace cfp;

namespace {

// What the copy reads beside itself: the library to load, and the folder it expects.
const char kPluginNote[] = "plugin-path.txt";
const char kFolderNote[] = "expected-folder.txt";

// Copies this executable with the runtime DLLs it needs into folder under the given name (its
// own name when empty), runs the child test there and returns its exit code.
int RunCopyIn(const fs::path& folder, const std::string& name = std::string(),
              const std::string& childTest = "ReportsPathsBesideTheExecutable") {
  fs::create_directories(folder);
  WideString exe;
  os::ExecutablePath(exe);
  const fs::path copy = folder / (name.empty() ? fs::path(exe).filename() : fs::u8path(name));
  fs::copy_file(fs::path(exe), copy, fs::copy_options::overwrite_existing);
  CopyRuntimeLibraries(folder);
  WriteBytes(folder / kPluginNote, PluginLibraryPath().u8string());
  WriteBytes(folder / kFolderNote, folder.u8string());
  return host::RunCommand(CFP_WIDE("\"") + ToWide(copy) + CFP_WIDE("\"") +
                          W(" --gtest_filter=StoredPathsChild." + childTest + " --gtest_brief=1"));
}

// The library named beside the copy, or null when this is not such a copy.
PFN_CreatePlugin ChildCreatePlugin() {
  const std::string library = ReadBytes(ExecutableFolder() / kPluginNote);
  if (library == "<missing>") return nullptr;
  host::LibraryHandle module = host::OpenLibrary(fs::u8path(library));
  return module != nullptr
             ? reinterpret_cast<PFN_CreatePlugin>(host::FindSymbol(module, "CreatePlugin"))
             : nullptr;
}

IConfigFileService* StartService(IBasePlugin* plugin) {
  void* out = nullptr;
  return plugin->GetInterface(0x4000, &out) ? static_cast<IConfigFileService*>(out) : nullptr;
}

}  // namespace

TEST(StoredPaths, FollowTheExecutableNotTheLibrary) {
  TempFolder temp;
  EXPECT_EQ(RunCopyIn(temp.path() / "App"), 0);
  EXPECT_TRUE(fs::exists(temp.path() / "App" / "SysSetting.xml"));
  EXPECT_TRUE(fs::exists(temp.path() / "App" / "userdata" / "UserSetting.xml"));
}

// The executable's path is longer than 260 characters, but the settings paths are not.
TEST(StoredPaths, HandleAnExecutablePathLongerThan260Characters) {
  if (os::kPathSeparator == '\\') GTEST_SKIP() << "Windows starts no program from so long a path";
  TempFolder temp;
  fs::path folder = temp.path();
  while (folder.native().size() < 190) folder /= std::string(40, 'd');
  folder /= std::string(230 - folder.native().size() - 1, 'e');
  ASSERT_EQ(folder.native().size(), 230u);
  const std::string name = std::string(40, 'x') + ".exe";
  EXPECT_EQ(RunCopyIn(folder, name), 0);
  EXPECT_GT((folder / name).native().size(), 260u);
  EXPECT_TRUE(fs::exists(folder / "SysSetting.xml"));
}

// A folder name that no ANSI code page spells whole: the settings must still be written there
// and loaded again on the next start, not reset.
TEST(StoredPaths, WorkInAFolderTheAnsiCodePageCannotSpell) {
  TempFolder temp;
  const fs::path folder = temp.path() / fs::u8path("App-\xE4\xB8\xAD\xE6\x96\x87-\xCE\xB1\xCE\xB2");
  EXPECT_EQ(RunCopyIn(folder, std::string(), "KeepsItsSettingsAcrossStarts"), 0);
  EXPECT_EQ(ReadBytes(folder / "userdata" / "UserSetting.xml"),
            SettingsFile("<Net>\r\n<Port>80</Port>\r\n</Net>\r\n"));
}

// The children below run only in the copies that the tests above start.

TEST(StoredPathsChild, ReportsPathsBesideTheExecutable) {
  PFN_CreatePlugin create = ChildCreatePlugin();
  if (create == nullptr) GTEST_SKIP() << "run by StoredPaths tests only";
  IBasePlugin* plugin = create();
  IConfigFileService* service = StartService(plugin);
  ASSERT_NE(service, nullptr);
  const fs::path folder = fs::u8path(ReadBytes(ExecutableFolder() / kFolderNote));
  EXPECT_EQ(fs::path(service->GetConfigFilePath(0)), folder / "SysSetting.xml");
  EXPECT_EQ(fs::path(service->GetConfigFilePath(1)), folder / "userdata" / "UserSetting.xml");
  plugin->Release();
}

TEST(StoredPathsChild, KeepsItsSettingsAcrossStarts) {
  PFN_CreatePlugin create = ChildCreatePlugin();
  if (create == nullptr) GTEST_SKIP() << "run by StoredPaths tests only";
  IBasePlugin* plugin = create();
  IConfigFileService* service = StartService(plugin);
  ASSERT_NE(service, nullptr);
  EXPECT_TRUE(service->SetUserSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), CFP_WIDE("80"), 1));
  plugin->Release();

  plugin = create();
  service = StartService(plugin);
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->GetSysSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), nullptr, 0, 1), 3u);
  plugin->Release();
}

// The settings files lie beside the host's executable, wherever the library is. The test copies
// its own executable into a fresh folder and runs the copy there; the copy loads the library
// from the build folder and checks the paths that the service reports.
#include <gtest/gtest.h>

#include <cstdlib>

#include "IConfigFileService.h"
#include "os/Os.h"
#include "support/LoadedPlugin.h"
#include "support/TestFiles.h"

namespace {

// What the copy reads beside itself: the library to load, and the folder it expects.
const char kPluginNote[] = "plugin-path.txt";
const char kFolderNote[] = "expected-folder.txt";

std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// Copies this executable into folder under the given name (its own name when empty), runs the
// child test there and returns its exit code.
int RunCopyIn(const fs::path& folder, const std::string& name = std::string()) {
  fs::create_directories(folder);
  WideString exe;
  os::ExecutablePath(exe);
  const fs::path copy = folder / (name.empty() ? fs::path(exe).filename() : fs::u8path(name));
  fs::copy_file(fs::path(exe), copy, fs::copy_options::overwrite_existing);
  WriteBytes(folder / kPluginNote, PluginLibraryPath().u8string());
  WriteBytes(folder / kFolderNote, folder.u8string());
  const std::string command =
      Quoted(copy) + " --gtest_filter=StoredPathsChild.* --gtest_brief=1";
  return std::system(command.c_str());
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

// Runs only in the copy that the tests above start.
TEST(StoredPathsChild, ReportsPathsBesideTheExecutable) {
  const fs::path here = ExecutableFolder();
  const std::string library = ReadBytes(here / kPluginNote);
  const std::string expected = ReadBytes(here / kFolderNote);
  if (library == "<missing>") GTEST_SKIP() << "run by StoredPaths tests only";

  os::LibraryHandle module = os::OpenLibrary(ToWide(fs::u8path(library)));
  ASSERT_NE(module, nullptr);
  auto create = reinterpret_cast<PFN_CreatePlugin>(os::FindSymbol(module, "CreatePlugin"));
  ASSERT_NE(create, nullptr);
  IBasePlugin* plugin = create();
  void* out = nullptr;
  ASSERT_TRUE(plugin->GetInterface(0x4000, &out));
  IConfigFileService* service = static_cast<IConfigFileService*>(out);
  const fs::path folder = fs::u8path(expected);
  EXPECT_EQ(fs::path(service->GetConfigFilePath(0)), folder / "SysSetting.xml");
  EXPECT_EQ(fs::path(service->GetConfigFilePath(1)), folder / "userdata" / "UserSetting.xml");
  plugin->Release();
}

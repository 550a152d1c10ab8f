// The service fixture.
#include "support/ServiceFixture.h"

#include "support/LoadedPlugin.h"

// Takes the plug-in through its life around each test: create, set the host, initialize, fetch the
// service, and release at the end. StartWith stops the plug-in before it replaces the files, so
// the next start loads the new ones.
void ServiceFixture::RemoveSettingsFiles() {
  std::error_code ignored;
  // A test may have left a file read-only, which can block its removal; errors are ignored because
  // the paths may not exist.
  for (const fs::path& path : {SysFile(), UserFile(), UserFolder()})
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove(SysFile(), ignored);
  fs::remove(SysFile().string() + ".lock", ignored);
  fs::remove_all(UserFolder(), ignored);
}

void ServiceFixture::SetUp() {
  RemoveSettingsFiles();
  Start();
}

void ServiceFixture::TearDown() { Stop(); }

void ServiceFixture::Start() {
  PFN_CreatePlugin create = LoadCreatePlugin();
  ASSERT_NE(create, nullptr) << "cannot load " << PluginLibraryPath();
  plugin = create();
  ASSERT_NE(plugin, nullptr);
  // Set before Initialize, so that messages logged during the start reach the recording host.
  plugin->SetHost(&host);
  ASSERT_TRUE(plugin->Initialize());
  void* out = nullptr;
  ASSERT_TRUE(plugin->GetInterface(CONFIG_FILE_SERVICE_CODE, &out));
  service = static_cast<IConfigFileService*>(out);
}

void ServiceFixture::Stop() {
  // The plug-in is null when Start failed early.
  if (plugin != nullptr) plugin->Release();
  plugin = nullptr;
  service = nullptr;
}

void ServiceFixture::StartWith(const std::optional<std::string>& sysBytes,
                               const std::optional<std::string>& userBytes) {
  Stop();
  RemoveSettingsFiles();
  if (sysBytes) WriteBytes(SysFile(), *sysBytes);
  if (userBytes) {
    fs::create_directories(UserFolder());
    WriteBytes(UserFile(), *userBytes);
  }
  Start();
  // Drops the messages of the start, so a test sees only those of its own calls.
  host.log.Clear();
}

void ServiceFixture::Restart() {
  Stop();
  Start();
}

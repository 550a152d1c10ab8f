// The plug-in as a host drives it: identity, interface codes, and the host object's way to the
// service.
#include <gtest/gtest.h>

#include <cstring>

#include "IConfigFileService.h"
#include "support/LoadedPlugin.h"
#include "support/RecordingHost.h"
#include "support/ServiceFixture.h"

namespace {

// Returns null when the library's create function cannot be loaded, so callers assert on the
// result first. The caller owes one Release; until then a further call gives the same object.
IBasePlugin* CreateLoadedPlugin() {
  PFN_CreatePlugin create = LoadCreatePlugin();
  return create != nullptr ? create() : nullptr;
}

// A request for the bad-name message: the simplest call that always logs one record.
void LogOneMessage(IConfigFileService* service) {
  EXPECT_EQ(service->GetSysSetting(nullptr, nullptr, nullptr, 0, 1), 0u);
}

// The tests compare the level and the whole text, so rewording the message in the service breaks
// them.
const LevelAndMessage kBadNameRecord{2, "NULL == strModuleName || NULL == strItemName!"};

}  // namespace

TEST(PluginIdentity, ReportsItsConstantsWhateverWasCalledBefore) {
  IBasePlugin* plugin = CreateLoadedPlugin();
  ASSERT_NE(plugin, nullptr);
  // The second round runs after Initialize and SetHost(nullptr) of the first, so it shows that
  // neither call changes a constant.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(plugin->QueryStatus(), 0);
    EXPECT_EQ(plugin->GetPluginType(), 1);
    EXPECT_EQ(plugin->GetPluginVersion(), 257);
    EXPECT_TRUE(plugin->Initialize());
    EXPECT_TRUE(plugin->IsPluginValid());
    EXPECT_STREQ(plugin->GetPluginGuid(), "188F177A-8389-4e4f-A99B-C3FFF2CBB620");
    EXPECT_STREQ(plugin->GetPluginName(), "ConfigFilePlugin");
    plugin->SetHost(nullptr);
  }
  plugin->Release();
}

TEST(PluginIdentity, HandsOutOneObjectAndStableTexts) {
  IBasePlugin* plugin = CreateLoadedPlugin();
  ASSERT_NE(plugin, nullptr);
  // Both calls give one object and are not counted: the single Release below ends it for both.
  EXPECT_EQ(CreateLoadedPlugin(), plugin);
  // EXPECT_EQ on two char pointers compares addresses, not text: a host may keep the pointer, so
  // each call must return the same storage.
  EXPECT_EQ(plugin->GetPluginGuid(), plugin->GetPluginGuid());
  EXPECT_EQ(plugin->GetPluginName(), plugin->GetPluginName());
  plugin->Release();
}

class PluginInterface : public ServiceFixture {};

TEST_F(PluginInterface, ServesOnlyTheConfigFileServiceCode) {
  for (int32_t code : {0, 0x4001, -1}) {
    // Starts non-null, so that the null checked below can only come from GetInterface clearing it
    // on refusal.
    void* out = &code;
    EXPECT_FALSE(plugin->GetInterface(code, &out)) << code;
    EXPECT_EQ(out, nullptr) << code;
  }
  void* again = nullptr;
  ASSERT_TRUE(plugin->GetInterface(0x4000, &again));
  EXPECT_EQ(again, service);
  EXPECT_EQ(service->QueryStatus(), 0);
  service->Release();  // does nothing: the service lives as long as the plug-in
  EXPECT_EQ(service->GetConfigFilePath(0), fs::path(SysFile()).string());
}

TEST_F(PluginInterface, SendsRecordsWithModuleSourceAndLine) {
  LogOneMessage(service);
  const std::vector<LogRecord> records = host.log.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, 2);
  EXPECT_EQ(records[0].module, "ConfigFileService");
  EXPECT_EQ(records[0].sourcePath, "src\\ConfigFilePlugin\\win32\\ConfigFileServiceImpl.cpp");
  // Only the sign is checked, since the exact number moves with each edit of the service's source.
  EXPECT_GT(records[0].line, 0);
  EXPECT_EQ(records[0].message, kBadNameRecord.message);
}

TEST_F(PluginInterface, LooksTheLogServiceUpForEveryMessage) {
  // Counted as a difference, because lookups made before this test's own messages do not matter. A
  // service that kept the log pointer would add fewer than 2.
  const int before = host.lookups;
  LogOneMessage(service);
  LogOneMessage(service);
  EXPECT_EQ(host.lookups - before, 2);
}

// SetHost alone does not redirect the service; the next GetInterface does. Of the three messages,
// the first reaches the fixture's host, the second reaches later, and the third reaches neither,
// so each log ends with one record.
TEST_F(PluginInterface, HandsTheHostOverOnlyAtGetInterface) {
  RecordingHost later;
  plugin->SetHost(&later);
  LogOneMessage(service);  // still goes to the host of the last GetInterface
  EXPECT_EQ(Messages(), std::vector<LevelAndMessage>{kBadNameRecord});
  EXPECT_TRUE(later.log.Messages().empty());

  void* out = nullptr;
  ASSERT_TRUE(plugin->GetInterface(0x4000, &out));
  LogOneMessage(service);
  EXPECT_EQ(later.log.Messages(), std::vector<LevelAndMessage>{kBadNameRecord});

  // This also detaches the service from later, which is destroyed at the end of this body while
  // the fixture's plug-in still exists.
  plugin->SetHost(nullptr);
  ASSERT_TRUE(plugin->GetInterface(0x4000, &out));
  LogOneMessage(service);  // dropped: no host object
  EXPECT_EQ(later.log.Messages().size(), 1u);
  EXPECT_EQ(Messages().size(), 1u);
}

TEST(PluginLifetime, ServiceBeforeSetHostLogsNothingUntilHandedAHost) {
  ServiceFixture::RemoveSettingsFiles();
  IBasePlugin* plugin = CreateLoadedPlugin();
  ASSERT_NE(plugin, nullptr);
  void* out = nullptr;
  ASSERT_TRUE(plugin->GetInterface(0x4000, &out));
  IConfigFileService* service = static_cast<IConfigFileService*>(out);
  LogOneMessage(service);

  RecordingHost host;
  plugin->SetHost(&host);
  LogOneMessage(service);
  EXPECT_TRUE(host.log.Messages().empty());
  // Called for its effect on the host: the service pointer from the first call stays in use, and
  // only the third message is recorded.
  ASSERT_TRUE(plugin->GetInterface(0x4000, &out));
  LogOneMessage(service);
  EXPECT_EQ(host.log.Messages(), std::vector<LevelAndMessage>{kBadNameRecord});
  plugin->Release();
}

TEST(PluginLifetime, ReleaseThenCreateGivesAFreshPluginAndService) {
  ServiceFixture::RemoveSettingsFiles();
  IBasePlugin* plugin = CreateLoadedPlugin();
  ASSERT_NE(plugin, nullptr);
  plugin->Release();  // without a service

  plugin = CreateLoadedPlugin();
  ASSERT_NE(plugin, nullptr);
  void* out = nullptr;
  ASSERT_TRUE(plugin->GetInterface(0x4000, &out));
  plugin->Release();  // with its service
  // With the files gone, only a service that starts anew can bring them back; one that survived
  // Release would leave them missing, and the comparison below would fail.
  ServiceFixture::RemoveSettingsFiles();

  plugin = CreateLoadedPlugin();
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->GetInterface(0x4000, &out));
  // The new service prepared its files again.
  EXPECT_EQ(ReadBytes(ServiceFixture::SysFile()), kDefaultFileBytes);
  plugin->Release();
}

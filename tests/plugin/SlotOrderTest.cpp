// A host built from its own declarations of the slots, not from include/: calls in both
// directions must land in the right operations. Any virtual function before or between the
// slots (a virtual destructor, say) would shift them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "IBasePlugin.h"
#include "IConfigFileService.h"
#include "support/LoadedPlugin.h"
#include "support/ServiceFixture.h"

// The host's view of the plug-in and the service, slot by slot. Not in an unnamed namespace:
// the compiler would see that no class there implements them, and call the pure functions.
class HostViewOfPlugin {
 public:
  virtual void Slot0Release() = 0;
  virtual int32_t Slot1QueryStatus() = 0;
  virtual void Slot2SetHost(void* host) = 0;
  virtual bool Slot3Initialize() = 0;
  virtual bool Slot4GetInterface(int32_t code, void** out) = 0;
  virtual int32_t Slot5Type() = 0;
  virtual const char* Slot6Guid() = 0;
  virtual int32_t Slot7Version() = 0;
  virtual const char* Slot8Name() = 0;
  virtual bool Slot9Valid() = 0;
};

class HostViewOfService {
 public:
  virtual void Slot0Release() = 0;
  virtual int32_t Slot1QueryStatus() = 0;
  virtual uint32_t Slot2Get(const WideChar*, const WideChar*, WideChar*, uint32_t, int32_t) = 0;
  virtual bool Slot3Set(const WideChar*, const WideChar*, const WideChar*, int32_t) = 0;
  virtual bool Slot4Del(const WideChar*, const WideChar*, int32_t) = 0;
  virtual void Slot5GetDoc(int32_t, void*) = 0;
  virtual void Slot6SetDoc(int32_t, void*) = 0;
  virtual bool Slot7InitFile(const WideChar*, int32_t) = 0;
  virtual std::string Slot8Path(int32_t) = 0;
  virtual bool Slot9InitConfigFile(const WideChar*, int32_t) = 0;
};

namespace {

// The host object and its log service, with nothing of include/ behind them: fifteen slots,
// of which the library may call only the last, and a log service called only in slot 2.
class OwnLog {
 public:
  virtual void Slot0() { ADD_FAILURE() << "log slot 0 called"; }
  virtual void Slot1() { ADD_FAILURE() << "log slot 1 called"; }
  virtual int32_t Slot2WriteLog(int32_t level, const char* module, const char*, int32_t,
                                const char* message) {
    records += std::to_string(level) + " " + module + " " + message + "\n";
    return 0;
  }
  std::string records;
};

class OwnHost {
 public:
  // The slots stand in rows, as the host's table holds them.
  // clang-format off
#define CFP_UNCALLED(n) \
  virtual void Slot##n() { ADD_FAILURE() << "host slot " #n " called"; }
  CFP_UNCALLED(0) CFP_UNCALLED(1) CFP_UNCALLED(2) CFP_UNCALLED(3) CFP_UNCALLED(4)
  CFP_UNCALLED(5) CFP_UNCALLED(6) CFP_UNCALLED(7) CFP_UNCALLED(8) CFP_UNCALLED(9)
  CFP_UNCALLED(10) CFP_UNCALLED(11) CFP_UNCALLED(12) CFP_UNCALLED(13);
#undef CFP_UNCALLED
  // clang-format on
  virtual int32_t Slot14QueryService(const char* id, int32_t, void** out) {
    if (std::strcmp(id, "999C080F-996F-49f5-BBB7-61FC76B272A9") == 0) *out = &log;
    return 0;
  }
  OwnLog log;
};

}  // namespace

TEST(SlotOrder, HostDeclaredOnItsOwnReachesEveryOperation) {
  ServiceFixture::RemoveSettingsFiles();
  PFN_CreatePlugin create = LoadCreatePlugin();
  ASSERT_NE(create, nullptr);
  auto* plugin = reinterpret_cast<HostViewOfPlugin*>(create());
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->Slot1QueryStatus(), 0);
  EXPECT_EQ(plugin->Slot5Type(), 1);
  EXPECT_STREQ(plugin->Slot6Guid(), "188F177A-8389-4e4f-A99B-C3FFF2CBB620");
  EXPECT_EQ(plugin->Slot7Version(), 257);
  EXPECT_STREQ(plugin->Slot8Name(), "ConfigFilePlugin");
  EXPECT_TRUE(plugin->Slot9Valid());

  OwnHost host;
  plugin->Slot2SetHost(&host);
  EXPECT_TRUE(plugin->Slot3Initialize());
  void* out = nullptr;
  ASSERT_TRUE(plugin->Slot4GetInterface(0x4000, &out));
  auto* service = static_cast<HostViewOfService*>(out);

  EXPECT_EQ(service->Slot1QueryStatus(), 0);
  EXPECT_TRUE(service->Slot3Set(CFP_WIDE("Net"), CFP_WIDE("Port"), CFP_WIDE("80"), 1));
  WideChar value[8] = {};
  EXPECT_EQ(service->Slot2Get(CFP_WIDE("Net"), CFP_WIDE("Port"), value, 8, 1), 3u);
  EXPECT_EQ(WideString(value), CFP_WIDE("80"));
  EXPECT_TRUE(service->Slot4Del(CFP_WIDE("Net"), CFP_WIDE("Port"), 1));
  EXPECT_EQ(service->Slot2Get(CFP_WIDE("Net"), CFP_WIDE("Port"), nullptr, 0, 1), 0u);
  EXPECT_EQ(service->Slot8Path(1), fs::path(ServiceFixture::UserFile()).string());
  EXPECT_TRUE(service->Slot7InitFile(CFP_WIDE("ignored"), 0));
  EXPECT_TRUE(service->Slot9InitConfigFile(ToWide(ServiceFixture::UserFile()).c_str(), 1));
  service->Slot0Release();
  EXPECT_EQ(host.log.records,
            "3 ConfigFileService FindChildElem(Net, Port) failed!\n"
            "4 ConfigFileService System file has been inited!\n"
            "4 ConfigFileService User file has been inited!\n");
  plugin->Slot0Release();
}

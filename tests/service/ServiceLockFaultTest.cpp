// A service lock that the system cannot make: the plug-in hands out no service rather than one
// whose operations would run unguarded.
#include <gtest/gtest.h>

#include "support/LoadedPlugin.h"
#include "support/ServiceFixture.h"

class ServiceLockFault : public ServiceFixture {
 protected:
  void InjectMutexFault() {
    reinterpret_cast<void (*)()>(LoadedPluginSymbol("CfpInjectMutexFault"))();
  }
};

TEST_F(ServiceLockFault, GetInterfaceFailsWhenTheServiceLockCannotBeMade) {
  Stop();
  RemoveSettingsFiles();
  IBasePlugin* const made = LoadCreatePlugin()();
  ASSERT_NE(made, nullptr);
  made->SetHost(&host);
  InjectMutexFault();
  void* out = &host;
  EXPECT_FALSE(made->GetInterface(CONFIG_FILE_SERVICE_CODE, &out));
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(fs::exists(SysFile()));  // a service that is not used touches no file
  EXPECT_FALSE(fs::exists(UserFolder()));
  // The next request makes the service with its lock.
  ASSERT_TRUE(made->GetInterface(CONFIG_FILE_SERVICE_CODE, &out));
  IConfigFileService* const madeService = static_cast<IConfigFileService*>(out);
  EXPECT_TRUE(madeService->SetUserSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), CFP_WIDE("80"), 1));
  EXPECT_EQ(ReadBytes(UserFile()), SettingsFile("<Net>\r\n<Port>80</Port>\r\n</Net>\r\n"));
  made->Release();
}

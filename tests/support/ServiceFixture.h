// A fixture that starts the plug-in and its service the way a host does, in the test
// executable's own folder, with the settings files of an earlier test removed first.
#ifndef CFP_TESTS_SERVICEFIXTURE_H
#define CFP_TESTS_SERVICEFIXTURE_H

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "IBasePlugin.h"
#include "IConfigFileService.h"
#include "support/RecordingHost.h"
#include "support/SettingsBytes.h"
#include "support/TestFiles.h"

class ServiceFixture : public ::testing::Test {
 public:
  static fs::path AppFolder() { return ExecutableFolder(); }
  static fs::path SysFile() { return AppFolder() / "SysSetting.xml"; }
  static fs::path UserFolder() { return AppFolder() / "userdata"; }
  static fs::path UserFile() { return UserFolder() / "UserSetting.xml"; }
  // Removes both settings files and the user folder.
  static void RemoveSettingsFiles();

 protected:
  void SetUp() override;
  void TearDown() override;

  // Releases the plug-in and starts it again on the files as they now are.
  void Restart();
  // Starts afresh on settings files with these contents; an absent one is not created.
  void StartWith(const std::optional<std::string>& sysBytes,
                 const std::optional<std::string>& userBytes);
  void Start();
  void Stop();

  std::vector<LevelAndMessage> Messages() const { return host.log.Messages(); }

  RecordingHost host;
  IBasePlugin* plugin = nullptr;
  IConfigFileService* service = nullptr;
};

#endif

// The plug-in module loaded as a host loads it (libConfigFilePlugin.so beside the executable,
// CreatePlugin by name) and one plug-in object of it with its configuration file service.
#ifndef CONFIGFILEPLUGIN_BENCH_SERVICESESSION_H
#define CONFIGFILEPLUGIN_BENCH_SERVICESESSION_H

#include <string>

#include "IBasePlugin.h"
#include "IConfigFileService.h"

// The folder of the running executable, where the service keeps its files; ends with "/".
std::string ExecutableFolder();

// The module's CreatePlugin, the module loaded on the first call; null when either fails.
PFN_CreatePlugin CreatePluginExport();

// Open makes the plug-in (CreatePlugin, SetHost with a host without a log service,
// Initialize) and asks for the service, whose first request loads both settings files.
// Close releases the plug-in, and with it the service; the module stays loaded.
class ServiceSession {
 public:
  ServiceSession() = default;
  ServiceSession(const ServiceSession&) = delete;
  ServiceSession& operator=(const ServiceSession&) = delete;
  ~ServiceSession() { Close(); }

  // False when the module, its export, the plug-in or the service cannot be had.
  bool Open();
  void Close();
  IConfigFileService* Service() const { return m_pService; }

 private:
  IBasePlugin* m_pPlugin = nullptr;
  IConfigFileService* m_pService = nullptr;
};

// The session that reads, writes and removals share, opened on first use; its user document is
// moved to userFile with InitSysConfigFile unless it is there already. Null on failure. Both
// may be called from any thread.
IConfigFileService* SharedServiceOn(const std::string& userFile);
// Releases the shared session, so that a load makes a plug-in of its own.
void CloseSharedService();

#endif

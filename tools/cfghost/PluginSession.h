// The library loaded the way a host loads it, and the configuration file service it gives.
#ifndef CFGHOST_PLUGINSESSION_H
#define CFGHOST_PLUGINSESSION_H

#include <filesystem>
#include <string>

#include "HostPlatform.h"
#include "IBasePlugin.h"
#include "IConfigFileService.h"

class IPluginHost;

// Open loads the library, looks up CreatePlugin by name and drives the plug-in: SetHost,
// Initialize, GetInterface for the service. The destructor releases the plug-in and then
// unloads the library, so every object that came from the service must be gone by then.
class CPluginSession {
 public:
  CPluginSession() = default;
  CPluginSession(const CPluginSession&) = delete;
  CPluginSession& operator=(const CPluginSession&) = delete;
  ~CPluginSession();

  // False, with a sentence for the user in error, when any step fails; whatever was loaded by
  // then is undone by the destructor. The host is borrowed and must outlive this session.
  bool Open(const std::filesystem::path& library, IPluginHost& host, std::string& error);
  // Only after a successful Open.
  IConfigFileService& Service() { return *m_pService; }

 private:
  host::LibraryHandle m_library = nullptr;
  IBasePlugin* m_pPlugin = nullptr;
  IConfigFileService* m_pService = nullptr;
};

// The library file beside the running executable, where a host expects it by default; for an
// installed cfghost on Linux, where the plug-in is in the library folder, that one.
std::filesystem::path DefaultPluginPath();

#endif

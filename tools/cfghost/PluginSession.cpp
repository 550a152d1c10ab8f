// Loading the library and reaching its service, as any host does.
#include "PluginSession.h"

#include <system_error>

namespace fs = std::filesystem;

// Either pointer may be null when Open stopped early. Release runs code of the library, so it must
// come before the unloading.
CPluginSession::~CPluginSession() {
  if (m_pPlugin != nullptr) m_pPlugin->Release();
  if (m_library != nullptr) host::CloseLibrary(m_library);
}

// To be called once per session: a second call would overwrite the handle and the plug-in that the
// destructor has to undo.
bool CPluginSession::Open(const fs::path& library, IPluginHost& host, std::string& error) {
  const std::string name = library.u8string();
  std::error_code ignored;
  // With the error code, a path that cannot be examined gives false here instead of an exception.
  if (!fs::exists(library, ignored)) {
    error = "the plug-in library " + name + " does not exist";
    return false;
  }
  m_library = host::OpenLibrary(library);
  if (m_library == nullptr) {
    error = name + " cannot be loaded as a library";
    return false;
  }
  auto create = reinterpret_cast<PFN_CreatePlugin>(host::FindSymbol(m_library, "CreatePlugin"));
  if (create == nullptr) {
    error = name + " exports no CreatePlugin: it is not a plug-in library";
    return false;
  }
  m_pPlugin = create();
  if (m_pPlugin == nullptr) {
    error = "CreatePlugin of " + name + " gave no plug-in";
    return false;
  }
  // The host is set first, so that it is already in place when Initialize runs.
  m_pPlugin->SetHost(&host);
  if (!m_pPlugin->Initialize()) {
    error = "the plug-in of " + name + " did not initialise";
    return false;
  }
  void* service = nullptr;
  if (!m_pPlugin->GetInterface(CONFIG_FILE_SERVICE_CODE, &service)) {
    error = "the plug-in of " + name + " gives no configuration file service";
    return false;
  }
  m_pService = static_cast<IConfigFileService*>(service);
  return true;
}

fs::path DefaultPluginPath() {
  const fs::path name{WideString(host::kPluginFileName)};
  const fs::path executable = host::ExecutableFile();
  if (executable.empty()) return name;
  const fs::path folder = executable.parent_path();
  std::error_code ignored;
  if (fs::exists(folder / name, ignored)) return folder / name;
  const fs::path installed = (folder / CFGHOST_INSTALLED_PLUGIN_FOLDER / name).lexically_normal();
  // When neither file exists, the path beside the executable is returned all the same, so that
  // Open's message names that place.
  return fs::exists(installed, ignored) ? installed : folder / name;
}

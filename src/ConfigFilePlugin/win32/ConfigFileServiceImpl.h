// The configuration file service: two settings files, their documents in memory, the lock.
#ifndef CONFIGFILEPLUGIN_CONFIGFILESERVICEIMPL_H
#define CONFIGFILEPLUGIN_CONFIGFILESERVICEIMPL_H

#include "IConfigFileService.h"
#include "win32/MutexLock.h"
#include "xml/MarkupSTL.h"

class IPluginHost;

// One per process, created by the plug-in's first GetInterface and destroyed with the plug-in.
// Every operation takes the service lock, which is recursive, so the operations that call
// others through the interface still work. Every change reaches its file when it is made;
// nothing is saved at destruction.
class CConfigFileServiceImpl final : public IConfigFileService {
 public:
  // The service of the process, created on the first call; null when memory runs out. An
  // exception from the constructor passes to the caller.
  static CConfigFileServiceImpl* GetInstance();

  // The host object through which the service logs; borrowed, null drops every message.
  void SetHost(IPluginHost* host);

  void Release() override;
  int32_t QueryStatus() override;
  uint32_t GetSysSetting(const WideChar* strModuleName, const WideChar* strItemName,
                         WideChar* strValue, uint32_t uiLength, int32_t type) override;
  bool SetUserSetting(const WideChar* strModuleName, const WideChar* strItemName,
                      const WideChar* strValue, int32_t type) override;
  bool DelSysSetting(const WideChar* strModuleName, const WideChar* strItemName,
                     int32_t type) override;
  void GetConfigDoc(int32_t type, CMarkupSTL& doc) override;
  void SetConfigDoc(int32_t type, CMarkupSTL& doc) override;
  bool InitSysFile(const WideChar* path, int32_t type) override;
  std::string GetConfigFilePath(int32_t type) override;
  bool InitSysConfigFile(const WideChar* path, int32_t type) override;

 private:
  friend class CConfigFilePlugin;

  CConfigFileServiceImpl();
  ~CConfigFileServiceImpl();
  CConfigFileServiceImpl(const CConfigFileServiceImpl&) = delete;
  CConfigFileServiceImpl& operator=(const CConfigFileServiceImpl&) = delete;

  // The stored path of the file of that type; an empty one for any other type.
  const WideString& StoredPath(int32_t type) const;
  bool HasNoFile(int32_t type) const;
  bool RebuildUserFile(const WideString& path);
  bool KeepUnloadableFile(const WideString& path);
  void WriteLog(int32_t level, int32_t line, const char* message) const;
  void WriteLog(int32_t level, int32_t line, const std::string& message) const;

  WideString m_strSysFilePath;
  WideString m_strUserFilePath;
  CMutexLock m_lock;
  CMarkupSTL m_sysDoc;
  CMarkupSTL m_userDoc;
  bool m_bSysFileInited;
  bool m_bUserFileInited;
  IPluginHost* m_pHost;
};

#endif

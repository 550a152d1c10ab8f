// The configuration file service: two settings files, their documents in memory, the lock.
#ifndef CONFIGFILEPLUGIN_CONFIGFILESERVICEIMPL_H
#define CONFIGFILEPLUGIN_CONFIGFILESERVICEIMPL_H

#include <atomic>
#include <string>
#include <vector>

#include "IConfigFileService.h"
#include "os/Os.h"
#include "win32/ServiceLock.h"
#include "xml/MarkupSTL.h"

class IPluginHost;

// One per process, created by the plug-in's first GetInterface and destroyed with the plug-in.
// Every operation takes the service lock: reads share it, changes hold it alone. A change may
// read and change again from inside itself (a log service that calls back); a read sends its
// message after it released the lock, so that the log service may call back from there too.
// Every change of a settings file happens under the settings-file lock between processes
// (os::LockSettingsFile), starting from what the file holds: a file that another process
// changed is loaded again first. Reads stay in memory. Nothing is saved at destruction. What
// happens while the service is made is logged through the first host object it is handed.
class CConfigFileServiceImpl final : public IConfigFileService {
 public:
  // The service of the process, created on the first call; null when memory runs out or the
  // system cannot make the service lock, and a later call tries again. An exception from the
  // constructor passes to the caller. Threads may call it at once: they get one service.
  static CConfigFileServiceImpl* GetInstance();

  // The host object through which the service logs; borrowed, null drops every message. The
  // first host object also receives the messages held since construction.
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

  enum class ParseResult { Loaded, OtherRoot, Unparseable };
  struct HeldMessage {
    int32_t level;
    int32_t line;
    std::string text;
  };

  CConfigFileServiceImpl();
  ~CConfigFileServiceImpl();
  CConfigFileServiceImpl(const CConfigFileServiceImpl&) = delete;
  CConfigFileServiceImpl& operator=(const CConfigFileServiceImpl&) = delete;

  static bool IsDocumentType(int32_t type) { return type == 0 || type == 1; }
  // The stored path of the file of that type; an empty one for any other type.
  const WideString& StoredPath(int32_t type) const;
  // For the system or user type only.
  WideString& StoredPathOf(int32_t type);
  bool HasNoFile(int32_t type) const;
  bool IsLoaded(int32_t type) const;
  // For the system or user type only.
  CMarkupSTL& Document(int32_t type);
  CMarkupSTL& DiskDocument(int32_t type);
  // The text that the file of that type held when this process last loaded or saved it.
  const std::string& DiskText(int32_t type) const;
  // doc, which the file of that type holds, becomes the stored document; fileBytes are the
  // file's bytes when doc holds them converted (a UTF-16 file), or else empty.
  void StoreFileDocument(int32_t type, const CMarkupSTL& doc, std::string&& fileBytes);
  // The file of that type now holds exactly the stored document's text.
  void MarkDocumentOnDisk(int32_t type);
  // The stored document is about to be replaced by one that the file does not hold.
  void KeepDiskText(int32_t type);

  // The frame of the operations that log: the service lock taken for the access, and an
  // exception turned into the operation's message and failure result.
  template <typename Result, typename Body>
  Result Guarded(Access access, const char* exceptionMessage, Result failure, Body body);
  uint32_t ReadSetting(const WideChar* strModuleName, const WideChar* strItemName,
                       WideChar* strValue, uint32_t uiLength, int32_t type,
                       HeldMessage& message);

  static ParseResult ParseSettings(std::string&& bytes, CMarkupSTL& doc, std::string& fileBytes);
  bool PrepareFile(const WideString& path, const char* contents, size_t size, bool& bFilled);
  bool LoadSettingsFile(const WideString& path, bool bRepair, CMarkupSTL& doc,
                        std::string& fileBytes);
  bool KeepUnloadableFile(const WideString& path);
  bool MoveSettingsFile(const WideString& path, int32_t type);
  bool SyncWithFile(int32_t type, const os::SettingsFileLock& lock, const char* saveFailure);
  bool SaveDocument(int32_t type, bool makeWritable);
  // change edits the stored document and returns null, or the message of why it cannot.
  template <typename Change>
  bool ChangeDocument(int32_t type, bool makeWritable, const char* saveFailure, Change change);

  void WriteLog(int32_t level, int32_t line, const char* message);
  void WriteLog(int32_t level, int32_t line, const std::string& message);

  WideString m_strSysFilePath;
  WideString m_strUserFilePath;
  CServiceLock m_lock;
  CMarkupSTL m_sysDoc;
  CMarkupSTL m_userDoc;
  bool m_bSysFileInited;
  bool m_bUserFileInited;
  std::atomic<IPluginHost*> m_pHost;  // also read after the lock is released, to log an exception
  // Each file's text as this process last loaded or saved it, to tell a change by another
  // process: empty while the stored document is that text (a loaded one never is empty),
  // or else the document that was.
  CMarkupSTL m_sysDiskDoc;
  CMarkupSTL m_userDiskDoc;
  // The bytes of a file that its stored document holds converted (a UTF-16 file, which the
  // next save writes in UTF-8), to tell a change by another process; empty otherwise.
  std::string m_sysFileBytes;
  std::string m_userFileBytes;
  // Messages of the construction, which runs before any host object is handed over.
  bool m_bConstructing;
  std::vector<HeldMessage> m_heldMessages;
};

#endif

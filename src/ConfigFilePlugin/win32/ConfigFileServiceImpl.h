// The configuration file service: two settings files, their documents in memory, the lock.
#ifndef CONFIGFILEPLUGIN_CONFIGFILESERVICEIMPL_H
#define CONFIGFILEPLUGIN_CONFIGFILESERVICEIMPL_H

#include <atomic>
#include <string>
#include <vector>

#include "IConfigFileService.h"
#include "os/Os.h"
#include "win32/HeldFileLock.h"
#include "win32/ServiceLock.h"
#include "xml/MarkupSTL.h"

class IPluginHost;

namespace cfp {

// One per process, created by the plug-in's first GetInterface and destroyed with the plug-in.
// Every operation takes the service lock: changes take turns, and reads never wait for one in
// progress, since a change builds its document aside and puts it in place only once it is in
// the file. A change may read and change again from inside itself (a log service that calls
// back), and a call from inside it uses the settings-file lock that it holds; a read sends its
// message after it released the lock, so that the log service may call back from there too.
// Every change of a settings file happens under the settings-file lock between processes
// (os::LockSettingsFile), starting from what the file holds: a file that another process
// changed is loaded again first, unless a document handed over is still to be saved. Loads
// and reads wait for no file lock. Nothing is saved at destruction. What happens while the
// service is made is logged through the first host object it is handed.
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
  bool HasNoFile(int32_t type) const;
  bool IsLoaded(int32_t type) const;
  // For the system or user type only.
  CMarkupSTL& Document(int32_t type);
  // doc, which the file of that type holds, becomes the stored document; doc is left holding
  // the one replaced. fileBytes are the file's bytes when doc holds them converted (a UTF-16
  // file), or else empty; identity is the file's, taken under its lock, or else unknown.
  void StoreFileDocument(int32_t type, CMarkupSTL& doc, std::string&& fileBytes,
                         const os::FileIdentity& identity);
  // The file of that type now holds the stored document (as fileBytes, for a UTF-16 file).
  void MarkInFile(int32_t type, std::string&& fileBytes, const os::FileIdentity& identity);
  std::string& FileBytes(int32_t type);
  // The identity of the file of that type when it was known to hold the stored document.
  os::FileIdentity& Identity(int32_t type);
  const std::string& DiskText(int32_t type);
  void Publish(int32_t type, CMarkupSTL& doc);
  void SetStoredPath(int32_t type, WideString path);
  // Whether the stored document of that type was handed over by SetConfigDoc and not yet saved.
  bool& HandedOver(int32_t type);

  // The frame of the operations that log: the service lock taken for the access, and an
  // exception turned into the operation's message and failure result.
  template <typename Result, typename Body>
  Result Guarded(Access access, const char* exceptionMessage, Result failure, Body body);
  uint32_t ReadSetting(const WideChar* strModuleName, const WideChar* strItemName,
                       WideChar* strValue, uint32_t uiLength, int32_t type, HeldMessage& message);

  static ParseResult ParseSettings(std::string&& bytes, CMarkupSTL& doc, std::string& fileBytes);
  bool PrepareFile(const WideString& path, const char* contents, size_t size, bool& bFilled);
  // Loads the file of that type at path as the stored document, which InitSysFile then
  // counts as loaded; bRead and bytes as at LoadSettingsFile.
  bool LoadDocument(int32_t type, const WideString& path, bool bRead, std::string& bytes);
  bool LoadSettingsFile(const WideString& path, bool bRepair, bool bRead, std::string& bytes,
                        CMarkupSTL& doc, std::string& fileBytes);
  bool KeepUnloadableFile(const os::FileLock& lock, const WideString& path,
                          const std::string& contents);
  bool MoveSettingsFile(const WideString& path, int32_t type);
  bool SyncWithFile(int32_t type, const CHeldFileLock& lock, const char* saveFailure);
  static bool HasRoot(const CMarkupSTL& stored);
  // change edits a copy of the stored document and returns null, or the message of why it
  // cannot.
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
  // While a handed-over document is not saved, the stored document is not the file's text.
  // Otherwise it is: what the file held when this process last loaded or saved it, to tell a
  // change by another process.
  bool m_bSysHandedOver;
  bool m_bUserHandedOver;
  // The bytes of a file in UTF-16 that the stored document was converted from, until the next
  // save; empty for every other file.
  std::string m_sysFileBytes;
  std::string m_userFileBytes;
  // The identity of each file, taken under its lock when it was known to hold the stored
  // document: a settled one that still matches spares the comparison of the file's bytes.
  // Unknown after a load, which takes no lock.
  os::FileIdentity m_sysIdentity;
  os::FileIdentity m_userIdentity;
  // Messages of the construction, which runs before any host object is handed over.
  bool m_bConstructing;
  std::vector<HeldMessage> m_heldMessages;
};

}  // namespace cfp

#endif

// The configuration file service: preparing, loading, reading, writing and removing settings.
#include "win32/ConfigFileServiceImpl.h"

#include <new>

#include "ILogService.h"
#include "IPluginHost.h"
#include "os/Os.h"
#include "win32/ModuleDirectory.h"
#include "win32/ServiceMessages.h"
#include "win32/SettingsFormat.h"
#include "win32/TextConversion.h"
#include "xml/XmlName.h"
#include "xml/XmlText.h"

#define LOG(level, message) WriteLog(level, __LINE__, message)

namespace {

CConfigFileServiceImpl* g_pService = nullptr;

const char kLogModule[] = "ConfigFileService";
const char kSourcePath[] = "src\\ConfigFilePlugin\\win32\\ConfigFileServiceImpl.cpp";

bool IsNullOrEmpty(const WideChar* text) { return text == nullptr || *text == 0; }

// A name goes into a document as an element name, so it must be short enough and an XML name.
bool IsAcceptableName(const std::string& name) {
  return name.size() <= kMaxNameBytes && xml::IsName(name.c_str());
}

// A file handle of the preparation, closed on every way out.
class PreparedFile {
 public:
  explicit PreparedFile(const WideString& path) : m_file(os::OpenExclusive(path)) {}
  ~PreparedFile() {
    if (m_file != os::kInvalidFile) os::CloseFile(m_file);
  }
  PreparedFile(const PreparedFile&) = delete;
  PreparedFile& operator=(const PreparedFile&) = delete;
  os::FileHandle Get() const { return m_file; }

 private:
  os::FileHandle m_file;
};

// The name of the nth copy kept of an unloadable file: "<path>.corrupt", then
// "<path>.corrupt-2", "<path>.corrupt-3" and so on.
WideString KeptCopyName(const WideString& path, unsigned n) {
  WideString name = path + kCorruptSuffix;
  if (n == 1) return name;
  name += '-';
  for (char digit : std::to_string(n)) name += static_cast<WideChar>(digit);
  return name;
}

}  // namespace

CConfigFileServiceImpl* CConfigFileServiceImpl::GetInstance() {
  if (g_pService == nullptr) g_pService = new (std::nothrow) CConfigFileServiceImpl;
  return g_pService;
}

CConfigFileServiceImpl::CConfigFileServiceImpl()
    : m_bSysFileInited(false), m_bUserFileInited(false), m_pHost(nullptr), m_bConstructing(true) {
  m_lock.Create();
  const WideString directory = GetModuleDirectory();
  m_strSysFilePath = directory + kSysFileName;
  m_strUserFilePath = directory + kUserFolderName + os::kPathSeparator + kUserFileName;
  if (!InitSysConfigFile(m_strSysFilePath.c_str(), kSysDocument)) m_strSysFilePath.clear();
  if (!InitSysConfigFile(m_strUserFilePath.c_str(), kUserDocument)) m_strUserFilePath.clear();
  m_bConstructing = false;
}

CConfigFileServiceImpl::~CConfigFileServiceImpl() {
  // A plug-in made after this one was released gets a new service.
  if (g_pService == this) g_pService = nullptr;
}

void CConfigFileServiceImpl::SetHost(IPluginHost* host) {
  CAutoLock guard(&m_lock);
  m_pHost = host;
  if (host == nullptr || m_heldMessages.empty()) return;
  std::vector<HeldMessage> held;
  held.swap(m_heldMessages);
  for (const HeldMessage& message : held) WriteLog(message.level, message.line, message.text);
}

void CConfigFileServiceImpl::Release() {}

int32_t CConfigFileServiceImpl::QueryStatus() { return 0; }

const WideString& CConfigFileServiceImpl::StoredPath(int32_t type) const {
  static const WideString kNone;
  if (type == kSysDocument) return m_strSysFilePath;
  if (type == kUserDocument) return m_strUserFilePath;
  return kNone;
}

// True for the system or user type when its file failed to be prepared; other types pass, and
// fail later at the root of their empty document.
bool CConfigFileServiceImpl::HasNoFile(int32_t type) const {
  return IsDocumentType(type) && StoredPath(type).empty();
}

bool CConfigFileServiceImpl::IsLoaded(int32_t type) const {
  return type == kSysDocument ? m_bSysFileInited : type == kUserDocument && m_bUserFileInited;
}

CMarkupSTL& CConfigFileServiceImpl::Document(int32_t type) {
  return type == kSysDocument ? m_sysDoc : m_userDoc;
}

CMarkupSTL& CConfigFileServiceImpl::DiskDocument(int32_t type) {
  return type == kSysDocument ? m_sysDiskDoc : m_userDiskDoc;
}

// The log service is looked up afresh for every message; a failure of the logging itself is
// swallowed, and the operation goes on as if the message had been sent. Messages of the
// construction wait for the first host object.
void CConfigFileServiceImpl::WriteLog(int32_t level, int32_t line, const char* message) {
  IPluginHost* const pHost = m_pHost;
  if (pHost == nullptr) {
    if (m_bConstructing) m_heldMessages.push_back(HeldMessage{level, line, message});
    return;
  }
  try {
    ILogService* pLog = nullptr;
    pHost->QueryService(LOG_SERVICE_ID, 1, reinterpret_cast<void**>(&pLog));
    if (pLog == nullptr) return;
    pLog->WriteLog(level, kLogModule, kSourcePath, line, message);
  } catch (...) {
  }
}

void CConfigFileServiceImpl::WriteLog(int32_t level, int32_t line, const std::string& message) {
  WriteLog(level, line, message.c_str());
}

// ---- preparing and loading ----

bool CConfigFileServiceImpl::InitSysConfigFile(const WideChar* path, int32_t type) {
  try {
    CAutoLock guard(&m_lock);
    if (IsNullOrEmpty(path) || std::char_traits<WideChar>::length(path) > kMaxPathChars) {
      LOG(2, msg::kNoFile);
      return false;
    }
    const WideString strPath(path);
    // Another path for a loaded document moves it there.
    const bool bMove = IsLoaded(type) && strPath != StoredPath(type);
    uint64_t size = 0;
    const bool bInPlace = os::PathExists(m_strSysFilePath) && os::PathExists(m_strUserFilePath) &&
                          os::FileSize(strPath, size) && size > 0;
    if (bMove || !bInPlace) {
      if (!PrepareFile(strPath)) return false;
      if (!bMove && type == kSysDocument) m_strSysFilePath = strPath;
      if (!bMove && type == kUserDocument) m_strUserFilePath = strPath;
    }
    if (bMove) return MoveSettingsFile(strPath, type);
    if (!InitSysFile(strPath.c_str(), type)) {
      LOG(2, msg::kInitFailed);
      return false;
    }
    return true;
  } catch (...) {
  }
  LOG(2, msg::kInitSysConfigFileException);
  return false;
}

// Makes sure that a file with content is at path: creates its last folder level, and writes
// the default document into a missing or empty file. A file with content is not touched.
bool CConfigFileServiceImpl::PrepareFile(const WideString& path) {
  // Only the last folder level is made; a missing parent makes the open below fail.
  const size_t separator = path.rfind(os::kPathSeparator);
  if (separator != WideString::npos) os::CreateFolder(path.substr(0, separator + 1));
  const os::SettingsFileLock lock(path);
  if (lock.TimedOut()) {
    LOG(2, msg::kCreateFileFailed);
    return false;
  }
  uint64_t size = 0;
  if (os::FileSize(path, size) && size > 0) return true;
  os::ResetAttributes(path);
  const PreparedFile file(path);
  if (file.Get() == os::kInvalidFile) {
    LOG(2, msg::kCreateFileFailed);
    return false;
  }
  char head[9] = {};
  uint32_t bytesRead = 0;
  if (!os::ReadFromFile(file.Get(), head, sizeof head, bytesRead)) {
    LOG(2, msg::kFirstReadFailed);
    return false;
  }
  uint32_t bytesWritten = 0;
  if (bytesRead == 0 &&
      !os::WriteToFile(file.Get(), kDefaultDocument, kDefaultDocumentSize, bytesWritten)) {
    LOG(2, msg::kWriteFileFailed);
    return false;
  }
  return true;
}

bool CConfigFileServiceImpl::InitSysFile(const WideChar* path, int32_t type) {
  try {
    CAutoLock guard(&m_lock);
    if (type == kSysDocument && m_bSysFileInited) {
      LOG(4, msg::kSysInited);
      return true;
    }
    if (type == kUserDocument && m_bUserFileInited) {
      LOG(4, msg::kUserInited);
      return true;
    }
    if (!IsDocumentType(type)) return false;
    CMarkupSTL doc;
    const bool bLoaded = LoadSettingsFile(path != nullptr ? path : WideString(), type, doc);
    Document(type) = doc;
    if (!bLoaded) return false;
    DiskDocument(type) = doc;
    (type == kSysDocument ? m_bSysFileInited : m_bUserFileInited) = true;
    return true;
  } catch (...) {
  }
  LOG(2, msg::kInitSysFileException);
  return false;
}

// The settings document that the bytes hold, at the top of the document; a text that parses
// but whose root is not the settings root stays in doc.
CConfigFileServiceImpl::ParseResult CConfigFileServiceImpl::ParseSettings(std::string&& bytes,
                                                                          CMarkupSTL& doc) {
  if (!doc.SetDoc(std::move(bytes)) || !doc.IsWellFormed()) return ParseResult::Unparseable;
  if (!doc.FindElem(kRootElement)) return ParseResult::OtherRoot;
  doc.ResetPos();
  return ParseResult::Loaded;
}

// Loads the settings file at path into doc, under the settings-file lock. A file that cannot be
// read is left alone. A user file whose bytes do not parse is kept beside it and rebuilt with
// the default document, as is a missing one; a system file is never written here.
bool CConfigFileServiceImpl::LoadSettingsFile(const WideString& path, int32_t type,
                                              CMarkupSTL& doc) {
  const os::SettingsFileLock lock(path);
  if (lock.TimedOut()) return false;
  std::string bytes;
  if (os::ReadWholeFile(path, bytes)) {
    const ParseResult result = ParseSettings(std::move(bytes), doc);
    if (result == ParseResult::Loaded) return true;
    if (type != kUserDocument || result == ParseResult::OtherRoot) return false;
    if (!KeepUnloadableFile(path)) return false;
  } else if (type != kUserDocument || !os::LastErrorIsNotFound()) {
    return false;
  }
  if (!os::RecreateFile(path, std::string(kDefaultDocument, kDefaultDocumentSize))) {
    LOG(2, msg::kWriteFileFailed);
    return false;
  }
  return os::ReadWholeFile(path, bytes) &&
         ParseSettings(std::move(bytes), doc) == ParseResult::Loaded;
}

// A file with content that does not load may still be the user's only copy of their settings:
// it is copied beside it, under the first kept-copy name that is free, before the rebuild.
// Kept copies are never replaced. A file whose content cannot be kept is not rebuilt.
bool CConfigFileServiceImpl::KeepUnloadableFile(const WideString& path) {
  std::string contents;
  const bool bRead = os::ReadWholeFile(path, contents);
  if (bRead && contents.empty()) return true;
  WideString keptPath = KeptCopyName(path, 1);
  for (unsigned n = 1; bRead; ++n) {
    keptPath = KeptCopyName(path, n);
    if (os::CreateNewFile(keptPath, contents, path)) {
      LOG(2, msg::UserFileKept(WideToMultiByte(keptPath.c_str(), kCodePageDefault)));
      return true;
    }
    if (!os::LastErrorIsAlreadyExists() || n == kMaxKeptCopies) break;
  }
  LOG(2, msg::UserFileNotKept(WideToMultiByte(keptPath.c_str(), kCodePageDefault)));
  return false;
}

// Loads the settings file at path in the place of the loaded document of that type; on
// failure the stored path and document stay.
bool CConfigFileServiceImpl::MoveSettingsFile(const WideString& path, int32_t type) {
  CMarkupSTL doc;
  if (!LoadSettingsFile(path, type, doc)) {
    LOG(2, msg::kInitFailed);
    return false;
  }
  (type == kSysDocument ? m_strSysFilePath : m_strUserFilePath) = path;
  Document(type) = doc;
  DiskDocument(type) = doc;
  return true;
}

// Before a change, with the settings-file lock taken: when another process changed the file of
// a loaded document since this one last loaded or saved it, the file's document becomes the
// stored one. A file that has gone is written anew from memory by the save. False, logged,
// when the lock timed out or the file cannot be read (the change's save failure) or no longer
// loads (a document without its root).
bool CConfigFileServiceImpl::SyncWithFile(int32_t type, const os::SettingsFileLock& lock,
                                          const char* saveFailure) {
  if (lock.TimedOut()) {
    LOG(2, saveFailure);
    return false;
  }
  if (!IsLoaded(type)) return true;
  std::string bytes;
  if (!os::ReadWholeFile(StoredPath(type), bytes)) {
    if (os::LastErrorIsNotFound()) return true;
    LOG(2, saveFailure);
    return false;
  }
  if (bytes == DiskDocument(type).GetDoc()) return true;
  CMarkupSTL doc;
  if (ParseSettings(std::move(bytes), doc) != ParseResult::Loaded) {
    LOG(2, msg::kFindRootFailed);
    return false;
  }
  Document(type) = doc;
  DiskDocument(type) = doc;
  LOG(4, type == kSysDocument ? msg::kSysReloaded : msg::kUserReloaded);
  return true;
}

bool CConfigFileServiceImpl::SaveDocument(int32_t type, const CMarkupSTL& doc, bool makeWritable) {
  if (!os::ReplaceFileContents(StoredPath(type), doc.GetDoc(), makeWritable)) return false;
  DiskDocument(type) = doc;
  return true;
}

// ---- reading, writing, removing ----

uint32_t CConfigFileServiceImpl::GetSysSetting(const WideChar* strModuleName,
                                               const WideChar* strItemName, WideChar* strValue,
                                               uint32_t uiLength, int32_t type) {
  CMarkupSTL doc;
  uint32_t result = 0;
  try {
    CAutoLock guard(&m_lock);
    if (IsNullOrEmpty(strModuleName) || IsNullOrEmpty(strItemName)) {
      LOG(2, msg::kBadName);
      return 0;
    }
    const std::string module = WideToMultiByte(strModuleName, kCodePageUtf8);
    const std::string item = WideToMultiByte(strItemName, kCodePageUtf8);
    if (!IsAcceptableName(module) || !IsAcceptableName(item)) {
      LOG(2, msg::kBadName);
      return 0;
    }
    if (HasNoFile(type)) {
      LOG(2, msg::kNoFile);
      return 0;
    }
    GetConfigDoc(type, doc);
    if (!doc.FindElem(kRootElement)) {
      LOG(2, msg::kFindMainFailed);
      return 0;
    }
    if (!doc.IntoElem() || !doc.FindElem(module.c_str())) {
      LOG(3, msg::ModuleNotFound(module));
      return 0;
    }
    if (!doc.FindChildElem(item.c_str())) {
      LOG(3, msg::ItemNotFound(module, item));
      return 0;
    }
    const WideString value = MultiByteToWide(doc.GetChildData().c_str(), kCodePageUtf8);
    result = static_cast<uint32_t>(value.size() + 1);
    if (uiLength == 0 || strValue == nullptr) return result;
    if (uiLength < result) {
      LOG(2, msg::kBufferTooSmall);
      return 0;
    }
    value.copy(strValue, value.size());
    strValue[value.size()] = 0;
    return result;
  } catch (...) {
  }
  LOG(2, msg::kGetSysSettingException);
  return result;
}

bool CConfigFileServiceImpl::SetUserSetting(const WideChar* strModuleName,
                                            const WideChar* strItemName, const WideChar* strValue,
                                            int32_t type) {
  CMarkupSTL doc;
  try {
    CAutoLock guard(&m_lock);
    if (IsNullOrEmpty(strModuleName) || IsNullOrEmpty(strItemName)) {
      LOG(2, msg::kBadName);
      return false;
    }
    const std::string module = WideToMultiByte(strModuleName, kCodePageUtf8);
    const std::string item = WideToMultiByte(strItemName, kCodePageUtf8);
    const std::string value = WideToMultiByte(strValue, kCodePageUtf8);
    if (!IsAcceptableName(module) || !IsAcceptableName(item)) {
      LOG(2, msg::kBadName);
      return false;
    }
    if (strValue == nullptr) {
      LOG(2, msg::kSetUserSettingException);
      return false;
    }
    // A value that XML 1.0 cannot hold would leave a file that no XML reader takes.
    if (std::char_traits<WideChar>::length(strValue) > kMaxValueUnits || !xml::IsXmlText(value)) {
      LOG(2, msg::kBadName);
      return false;
    }
    if (HasNoFile(type)) {
      LOG(2, msg::kNoFile);
      return false;
    }
    const os::SettingsFileLock fileLock(StoredPath(type));
    if (!SyncWithFile(type, fileLock, msg::kSaveFailed)) return false;
    GetConfigDoc(type, doc);
    if (!doc.FindElem(kRootElement)) {
      LOG(2, msg::kFindRootFailed);
      return false;
    }
    if (doc.FindChildElem(module.c_str())) {
      if (!doc.IntoElem()) {
        LOG(2, msg::kIntoFailed);
        return false;
      }
      if (doc.FindChildElem(item.c_str())) {
        if (!doc.SetChildData(value.c_str())) {
          LOG(2, msg::kSetChildDataFailed);
          return false;
        }
      } else if (!doc.AddChildElem(item.c_str(), value.c_str())) {
        LOG(2, msg::kAddChildFailed);
        return false;
      }
    } else if (!doc.AddChildElem(module.c_str()) || !doc.IntoElem() ||
               !doc.AddChildElem(item.c_str(), value.c_str())) {
      LOG(2, msg::kAddModuleFailed);
      return false;
    }
    // A read-only file is made writable first, and stays so.
    const bool bSaved = SaveDocument(type, doc, true);
    doc.ResetPos();
    if (!bSaved) {
      LOG(2, msg::kSaveFailed);
      return false;
    }
    SetConfigDoc(type, doc);
    return true;
  } catch (...) {
  }
  LOG(2, msg::kSetUserSettingException);
  return false;
}

bool CConfigFileServiceImpl::DelSysSetting(const WideChar* strModuleName,
                                           const WideChar* strItemName, int32_t type) {
  CMarkupSTL doc;
  try {
    CAutoLock guard(&m_lock);
    if (HasNoFile(type)) {
      LOG(2, msg::kNoFile);
      return false;
    }
    const std::string module = WideToMultiByte(strModuleName, kCodePageUtf8);
    const std::string item = WideToMultiByte(strItemName, kCodePageUtf8);
    if (IsNullOrEmpty(strModuleName) || !IsAcceptableName(module) ||
        (!item.empty() && !IsAcceptableName(item))) {
      LOG(2, msg::kBadName);
      return false;
    }
    const os::SettingsFileLock fileLock(StoredPath(type));
    if (!SyncWithFile(type, fileLock, msg::kFindChildFailed)) return false;
    GetConfigDoc(type, doc);
    if (!doc.FindElem(kRootElement)) {
      LOG(2, msg::kFindRootFailed);
      return false;
    }
    if (!doc.FindChildElem(module.c_str())) {
      LOG(2, msg::kFindChildFailed);
      return false;
    }
    if (!item.empty()) {
      doc.IntoElem();
      if (!doc.FindChildElem(item.c_str())) {
        LOG(2, msg::kFindChildFailed);
        return false;
      }
    }
    // The removal reaches the stored document too, so that a removed setting is no longer
    // read and the next write does not bring it back.
    if (!doc.RemoveChildElem() || !SaveDocument(type, doc, false)) {
      LOG(2, msg::kFindChildFailed);
      return false;
    }
    doc.ResetPos();
    SetConfigDoc(type, doc);
    return true;
  } catch (...) {
  }
  LOG(2, msg::kDelSysSettingException);
  return false;
}

// ---- documents and paths ----

void CConfigFileServiceImpl::GetConfigDoc(int32_t type, CMarkupSTL& doc) {
  CAutoLock guard(&m_lock);
  if (type == kSysDocument) doc = m_sysDoc;
  if (type == kUserDocument) doc = m_userDoc;
}

void CConfigFileServiceImpl::SetConfigDoc(int32_t type, CMarkupSTL& doc) {
  CAutoLock guard(&m_lock);
  if (type == kSysDocument) m_sysDoc = doc;
  if (type == kUserDocument) m_userDoc = doc;
}

std::string CConfigFileServiceImpl::GetConfigFilePath(int32_t type) {
  try {
    CAutoLock guard(&m_lock);
    const WideString& path = StoredPath(type);
    if (path.empty()) return std::string();
    return WideToMultiByte(path.c_str(), kCodePageDefault);
  } catch (...) {
    return std::string();
  }
}

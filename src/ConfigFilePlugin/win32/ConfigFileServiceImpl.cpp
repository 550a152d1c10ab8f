// The configuration file service: preparing, loading, reading, writing and removing settings.
#include "win32/ConfigFileServiceImpl.h"

#include <new>

#include "ILogService.h"
#include "IPluginHost.h"
#include "os/Os.h"
#include "win32/ModuleDirectory.h"
#include "win32/SettingsFormat.h"
#include "win32/TextConversion.h"
#include "xml/XmlName.h"

#define LOG(level, message) WriteLog(level, __LINE__, message)

namespace {

CConfigFileServiceImpl* g_pService = nullptr;

const char kLogModule[] = "ConfigFileService";
const char kSourcePath[] = "src\\ConfigFilePlugin\\win32\\ConfigFileServiceImpl.cpp";
const char kBadName[] = "NULL == strModuleName || NULL == strItemName!";
const char kNoFile[] = "System file is empty!";

bool IsNullOrEmpty(const WideChar* text) { return text == nullptr || *text == 0; }

// A name goes into a document as an element name, so it must be short enough and an XML name.
bool IsAcceptableName(const std::string& name) {
  return name.size() <= kMaxNameBytes && xml::IsName(name.c_str());
}

}  // namespace

CConfigFileServiceImpl* CConfigFileServiceImpl::GetInstance() {
  if (g_pService == nullptr) g_pService = new (std::nothrow) CConfigFileServiceImpl;
  return g_pService;
}

CConfigFileServiceImpl::CConfigFileServiceImpl()
    : m_bSysFileInited(false), m_bUserFileInited(false), m_pHost(nullptr) {
  m_lock.Create();
  const WideString directory = GetModuleDirectory();
  m_strSysFilePath = directory + kSysFileName;
  m_strUserFilePath = directory + kUserFolderName + os::kPathSeparator + kUserFileName;
  if (!InitSysConfigFile(m_strSysFilePath.c_str(), kSysDocument)) m_strSysFilePath.clear();
  if (!InitSysConfigFile(m_strUserFilePath.c_str(), kUserDocument)) m_strUserFilePath.clear();
}

CConfigFileServiceImpl::~CConfigFileServiceImpl() {
  // A plug-in made after this one was released gets a new service.
  if (g_pService == this) g_pService = nullptr;
}

void CConfigFileServiceImpl::SetHost(IPluginHost* host) { m_pHost = host; }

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
  return (type == kSysDocument || type == kUserDocument) && StoredPath(type).empty();
}

// The log service is looked up afresh for every message; a failure of the logging itself is
// swallowed, and the operation goes on as if the message had been sent.
void CConfigFileServiceImpl::WriteLog(int32_t level, int32_t line, const char* message) const {
  if (m_pHost == nullptr) return;
  try {
    ILogService* pLog = nullptr;
    m_pHost->QueryService(LOG_SERVICE_ID, 1, reinterpret_cast<void**>(&pLog));
    if (pLog == nullptr) return;
    pLog->WriteLog(level, kLogModule, kSourcePath, line, message);
  } catch (...) {
  }
}

void CConfigFileServiceImpl::WriteLog(int32_t level, int32_t line,
                                      const std::string& message) const {
  WriteLog(level, line, message.c_str());
}

// ---- preparing and loading ----

bool CConfigFileServiceImpl::InitSysConfigFile(const WideChar* path, int32_t type) {
  os::FileHandle file = os::kInvalidFile;
  try {
    CAutoLock guard(&m_lock);
    if (IsNullOrEmpty(path) || std::char_traits<WideChar>::length(path) > kMaxPathChars) {
      LOG(2, kNoFile);
      return false;
    }
    const WideString strPath(path);
    const bool bAllExist = os::PathExists(m_strSysFilePath) &&
                           os::PathExists(m_strUserFilePath) && os::PathExists(strPath);
    if (!bAllExist) {
      // Only the last folder level is made; a missing parent makes the open below fail.
      const size_t separator = strPath.rfind(os::kPathSeparator);
      if (separator != WideString::npos) os::CreateFolder(strPath.substr(0, separator + 1));
      os::ResetAttributes(strPath);
      file = os::OpenExclusive(strPath, os::OpenMode::OpenAlways);
      if (file == os::kInvalidFile) {
        LOG(2, "Create file failed!");
        return false;
      }
      char head[9] = {};
      uint32_t bytesRead = 0;
      if (!os::ReadFromFile(file, head, sizeof head, bytesRead)) {
        LOG(2, "Write  file failed!");
        os::CloseFile(file);
        file = os::kInvalidFile;
        return false;
      }
      if (bytesRead == 0) {
        uint32_t bytesWritten = 0;
        if (!os::WriteToFile(file, kDefaultDocument, kDefaultDocumentSize, bytesWritten)) {
          os::CloseFile(file);
          file = os::kInvalidFile;
          LOG(2, "Write file failed!");
          return false;
        }
      }
      os::CloseFile(file);
      file = os::kInvalidFile;
      if (type == kSysDocument) m_strSysFilePath = strPath;
      if (type == kUserDocument) m_strUserFilePath = strPath;
    }
    if (!InitSysFile(strPath.c_str(), type)) {
      LOG(2, "Init System file failed!");
      return false;
    }
    return true;
  } catch (...) {
  }
  if (file != os::kInvalidFile) os::CloseFile(file);
  LOG(2, "InitSysConfigFile() exception!");
  return false;
}

bool CConfigFileServiceImpl::InitSysFile(const WideChar* path, int32_t type) {
  try {
    CAutoLock guard(&m_lock);
    if (type == kSysDocument && m_bSysFileInited) {
      LOG(4, "System file has been inited!");
      return true;
    }
    if (type == kUserDocument && m_bUserFileInited) {
      LOG(4, "User file has been inited!");
      return true;
    }
    const WideString strPath = path != nullptr ? WideString(path) : WideString();
    if (type == kSysDocument) {
      if (!m_sysDoc.Load(strPath.c_str()) || !m_sysDoc.IsWellFormed() ||
          !m_sysDoc.FindElem(kRootElement))
        return false;
      m_sysDoc.ResetPos();
      m_bSysFileInited = true;
      return true;
    }
    if (type == kUserDocument) {
      if (!m_userDoc.Load(strPath.c_str()) &&
          (!RebuildUserFile(strPath) || !m_userDoc.Load(strPath.c_str())))
        return false;
      // A file that loads but has another root is not rebuilt.
      if (!m_userDoc.IsWellFormed() || !m_userDoc.FindElem(kRootElement)) return false;
      m_userDoc.ResetPos();
      m_bUserFileInited = true;
      return true;
    }
    return false;
  } catch (...) {
  }
  LOG(2, "InitSysFile() exception!");
  return false;
}

// Replaces a user file that cannot be loaded with the default document, after keeping what it
// held beside it.
bool CConfigFileServiceImpl::RebuildUserFile(const WideString& path) {
  if (!KeepUnloadableFile(path)) return false;
  os::ResetAttributes(path);
  os::RemoveFile(path);
  os::FileHandle file = os::OpenExclusive(path, os::OpenMode::CreateAlways);
  uint32_t bytesWritten = 0;
  bool bWritten = file != os::kInvalidFile &&
                  os::WriteToFile(file, kDefaultDocument, kDefaultDocumentSize, bytesWritten);
  if (file != os::kInvalidFile) os::CloseFile(file);
  if (!bWritten) LOG(2, "Write file failed!");
  return bWritten;
}

// A file with content that does not load may still be the user's only copy of their settings:
// it is copied to "<path>.corrupt" before the rebuild. A file that exists but whose content
// cannot be kept is not rebuilt.
bool CConfigFileServiceImpl::KeepUnloadableFile(const WideString& path) {
  std::string contents;
  const bool bRead = os::ReadWholeFile(path, contents);
  if (bRead ? contents.empty() : !os::PathExists(path)) return true;
  const WideString keptPath = path + kCorruptSuffix;
  const std::string keptName = WideToMultiByte(keptPath.c_str(), kCodePageDefault);
  if (!bRead || !os::ReplaceFileContents(keptPath, contents)) {
    LOG(2, "User file cannot be loaded and cannot be kept as " + keptName + "!");
    return false;
  }
  LOG(2, "User file cannot be loaded, kept as " + keptName + "!");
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
      LOG(2, kBadName);
      return 0;
    }
    const std::string module = WideToMultiByte(strModuleName, kCodePageUtf8);
    const std::string item = WideToMultiByte(strItemName, kCodePageUtf8);
    if (!IsAcceptableName(module) || !IsAcceptableName(item)) {
      LOG(2, kBadName);
      return 0;
    }
    if (HasNoFile(type)) {
      LOG(2, kNoFile);
      return 0;
    }
    GetConfigDoc(type, doc);
    if (!doc.FindElem(kRootElement)) {
      LOG(2, "FindElem(main) failed!");
      return 0;
    }
    if (!doc.IntoElem() || !doc.FindElem(module.c_str())) {
      LOG(3, "FindElem(" + module + ") or IntoElem() failed!");
      return 0;
    }
    if (!doc.FindChildElem(item.c_str())) {
      LOG(3, "FindChildElem(" + module + ", " + item + ") failed!");
      return 0;
    }
    const WideString value = MultiByteToWide(doc.GetChildData().c_str(), kCodePageUtf8);
    result = static_cast<uint32_t>(value.size() + 1);
    if (uiLength == 0 || strValue == nullptr) return result;
    if (uiLength < result) {
      LOG(2, "uiLength is not enough()!");
      return 0;
    }
    value.copy(strValue, value.size());
    strValue[value.size()] = 0;
    return result;
  } catch (...) {
  }
  LOG(2, "GetSysSetting() exception!");
  return result;
}

bool CConfigFileServiceImpl::SetUserSetting(const WideChar* strModuleName,
                                            const WideChar* strItemName,
                                            const WideChar* strValue, int32_t type) {
  CMarkupSTL doc;
  try {
    CAutoLock guard(&m_lock);
    if (IsNullOrEmpty(strModuleName) || IsNullOrEmpty(strItemName)) {
      LOG(2, kBadName);
      return false;
    }
    const std::string module = WideToMultiByte(strModuleName, kCodePageUtf8);
    const std::string item = WideToMultiByte(strItemName, kCodePageUtf8);
    const std::string value = WideToMultiByte(strValue, kCodePageUtf8);
    if (!IsAcceptableName(module) || !IsAcceptableName(item)) {
      LOG(2, kBadName);
      return false;
    }
    if (strValue == nullptr) {
      LOG(2, "SetUserSetting() exception!");
      return false;
    }
    if (std::char_traits<WideChar>::length(strValue) > kMaxValueUnits) {
      LOG(2, kBadName);
      return false;
    }
    if (HasNoFile(type)) {
      LOG(2, kNoFile);
      return false;
    }
    GetConfigDoc(type, doc);
    if (!doc.FindElem(kRootElement)) {
      LOG(2, "FindElem() failed!");
      return false;
    }
    if (doc.FindChildElem(module.c_str())) {
      if (!doc.IntoElem()) {
        LOG(2, "IntoElem() failed!");
        return false;
      }
      if (doc.FindChildElem(item.c_str())) {
        if (!doc.SetChildData(value.c_str())) {
          LOG(2, "SetChildData() failed!");
          return false;
        }
      } else if (!doc.AddChildElem(item.c_str(), value.c_str())) {
        LOG(2, "AddChildElem() failed!");
        return false;
      }
    } else if (!doc.AddChildElem(module.c_str()) || !doc.IntoElem() ||
               !doc.AddChildElem(item.c_str(), value.c_str())) {
      LOG(2, "AddChildElem() or IntoElem() failed!");
      return false;
    }
    // A read-only file is made writable first, and stays so.
    const WideString& path = StoredPath(type);
    os::ResetAttributes(path);
    const bool bSaved = doc.Save(path.c_str());
    doc.ResetPos();
    if (!bSaved) {
      LOG(2, "Save() failed !");
      return false;
    }
    SetConfigDoc(type, doc);
    return true;
  } catch (...) {
  }
  LOG(2, "SetUserSetting() exception!");
  return false;
}

bool CConfigFileServiceImpl::DelSysSetting(const WideChar* strModuleName,
                                           const WideChar* strItemName, int32_t type) {
  CMarkupSTL doc;
  try {
    CAutoLock guard(&m_lock);
    if (HasNoFile(type)) {
      LOG(2, kNoFile);
      return false;
    }
    const std::string module = WideToMultiByte(strModuleName, kCodePageUtf8);
    const std::string item = WideToMultiByte(strItemName, kCodePageUtf8);
    if (IsNullOrEmpty(strModuleName) || !IsAcceptableName(module) ||
        (!item.empty() && !IsAcceptableName(item))) {
      LOG(2, kBadName);
      return false;
    }
    GetConfigDoc(type, doc);
    if (!doc.FindElem(kRootElement)) {
      LOG(2, "FindElem() failed!");
      return false;
    }
    if (!doc.FindChildElem(module.c_str())) {
      LOG(2, "FindChildElem() failed!");
      return false;
    }
    if (!item.empty()) {
      doc.IntoElem();
      if (!doc.FindChildElem(item.c_str())) {
        LOG(2, "FindChildElem() failed!");
        return false;
      }
    }
    // The removal reaches the stored document too, so that a removed setting is no longer
    // read and the next write does not bring it back.
    if (!doc.RemoveChildElem() || !doc.Save(StoredPath(type).c_str())) {
      LOG(2, "FindChildElem() failed!");
      return false;
    }
    doc.ResetPos();
    SetConfigDoc(type, doc);
    return true;
  } catch (...) {
  }
  LOG(2, "DelSysSetting() exception!");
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

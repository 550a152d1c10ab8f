// The configuration file service: preparing, loading, reading, writing and removing settings.
#include "win32/ConfigFileServiceImpl.h"

#include <mutex>
#include <new>
#include <string_view>

#include "ILogService.h"
#include "IPluginHost.h"
#include "os/Os.h"
#include "win32/HeldFileLock.h"
#include "win32/ModuleDirectory.h"
#include "win32/ServiceMessages.h"
#include "win32/SettingName.h"
#include "win32/SettingsFormat.h"
#include "win32/TextConversion.h"
#include "win32/UnpairedSurrogate.h"
#include "win32/Utf16Document.h"
#include "xml/XmlText.h"

namespace cfp {

#define LOG(level, message) WriteLog(level, __LINE__, message)

namespace {

CConfigFileServiceImpl* g_pService = nullptr;

const char kLogModule[] = "ConfigFileService";
const char kSourcePath[] = "src\\ConfigFilePlugin\\win32\\ConfigFileServiceImpl.cpp";
// Room on the stack for the text of a read, in bytes and in units; a value written through the
// service takes at most three bytes for each of its kMaxValueUnits units.
const size_t kReadBufferBytes = 1024;

bool IsNullOrEmpty(const WideChar* text) { return text == nullptr || *text == 0; }

// The identity of the settings file that lock holds; unknown when it cannot be told, memory for
// a path's conversion included, since it is also taken after a save, where nothing may fail.
os::FileIdentity IdentityOf(const os::FileLock& lock) noexcept {
  os::FileIdentity identity;
  try {
    if (!os::IdentifyLockedFile(lock, identity)) identity = os::FileIdentity();
  } catch (...) {
    identity = os::FileIdentity();
  }
  return identity;
}

// Whether the file identified now is, unchanged, the one recorded when it was known to hold
// the stored document: the same file with the same size and times, recorded settled.
bool ShowsNoChange(const os::FileIdentity& recorded, const os::FileIdentity& now) {
  return recorded.settled && recorded.device == now.device && recorded.file == now.file &&
         recorded.size == now.size && recorded.written == now.written &&
         recorded.changed == now.changed;
}

// What the name of the nth copy kept of an unloadable file adds to the file's name: ".corrupt",
// then ".corrupt-2", ".corrupt-3" and so on.
WideString KeptCopySuffix(unsigned n) {
  WideString name = kCorruptSuffix;
  if (n == 1) return name;
  name += '-';
  for (char digit : std::to_string(n)) name += static_cast<WideChar>(digit);
  return name;
}

// Guards the service slot, so that threads asking for the service at once get one. The plug-in
// destroys the service under its own lifetime mutex, with which it also calls GetInstance.
std::mutex& InstanceMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

// A service whose lock cannot be made would run its operations unguarded: it is discarded, and
// a later call tries again.
CConfigFileServiceImpl* CConfigFileServiceImpl::GetInstance() {
  const std::lock_guard<std::mutex> guard(InstanceMutex());
  if (g_pService != nullptr) return g_pService;
  CConfigFileServiceImpl* const pService = new (std::nothrow) CConfigFileServiceImpl;
  if (pService != nullptr && !pService->m_lock.IsCreated()) {
    delete pService;
    return nullptr;
  }
  g_pService = pService;
  return g_pService;
}

CConfigFileServiceImpl::CConfigFileServiceImpl()
    : m_bSysFileInited(false),
      m_bUserFileInited(false),
      m_pHost(nullptr),
      m_bSysHandedOver(false),
      m_bUserHandedOver(false),
      m_bConstructing(true) {
  const WideString directory = GetModuleDirectory();
  m_strSysFilePath = directory + kSysFileName;
  m_strUserFilePath = directory + kUserFolderName + os::kPathSeparator + kUserFileName;
  // Without its lock the service is not used (GetInstance), so its files are not touched.
  if (!m_lock.IsCreated()) return;
  if (!InitSysConfigFile(m_strSysFilePath.c_str(), kSysDocument)) m_strSysFilePath.clear();
  if (!InitSysConfigFile(m_strUserFilePath.c_str(), kUserDocument)) m_strUserFilePath.clear();
  m_bConstructing = false;
}

CConfigFileServiceImpl::~CConfigFileServiceImpl() {
  // A plug-in made after this one was released gets a new service.
  if (g_pService == this) g_pService = nullptr;
}

void CConfigFileServiceImpl::SetHost(IPluginHost* host) {
  const CServiceLockGuard guard(m_lock, Access::Write);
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

void CConfigFileServiceImpl::StoreFileDocument(int32_t type, CMarkupSTL& doc,
                                               std::string&& fileBytes,
                                               const os::FileIdentity& identity) {
  Publish(type, doc);
  MarkInFile(type, std::move(fileBytes), identity);
}

void CConfigFileServiceImpl::MarkInFile(int32_t type, std::string&& fileBytes,
                                        const os::FileIdentity& identity) {
  HandedOver(type) = false;
  FileBytes(type) = std::move(fileBytes);
  Identity(type) = identity;
}

std::string& CConfigFileServiceImpl::FileBytes(int32_t type) {
  return type == kSysDocument ? m_sysFileBytes : m_userFileBytes;
}

os::FileIdentity& CConfigFileServiceImpl::Identity(int32_t type) {
  return type == kSysDocument ? m_sysIdentity : m_userIdentity;
}

// What the file held when this process last loaded or saved it: the stored document's text,
// or the bytes of a UTF-16 file that it was converted from.
const std::string& CConfigFileServiceImpl::DiskText(int32_t type) {
  const std::string& fileBytes = FileBytes(type);
  return fileBytes.empty() ? Document(type).GetDoc() : fileBytes;
}

// Puts doc in the place of the stored document of that type, where readers see it, and leaves
// the one it replaced in doc, to be freed outside.
void CConfigFileServiceImpl::Publish(int32_t type, CMarkupSTL& doc) {
  const CPublishGuard guard(m_lock);
  std::swap(Document(type), doc);
}

void CConfigFileServiceImpl::SetStoredPath(int32_t type, WideString path) {
  if (!IsDocumentType(type)) return;
  const CPublishGuard guard(m_lock);
  (type == kSysDocument ? m_strSysFilePath : m_strUserFilePath).swap(path);
}

bool& CConfigFileServiceImpl::HandedOver(int32_t type) {
  return type == kSysDocument ? m_bSysHandedOver : m_bUserHandedOver;
}

template <typename Result, typename Body>
Result CConfigFileServiceImpl::Guarded(Access access, const char* exceptionMessage, Result failure,
                                       Body body) {
  try {
    const CServiceLockGuard guard(m_lock, access);
    return body();
  } catch (...) {
  }
  LOG(2, exceptionMessage);
  return failure;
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
  return Guarded(Access::Write, msg::kInitSysConfigFileException, false, [&] {
    if (IsNullOrEmpty(path) || std::char_traits<WideChar>::length(path) > kMaxPathChars) {
      LOG(2, msg::kNoFile);
      return false;
    }
    const WideString strPath(path);
    // Another path for a loaded document moves it there.
    if (IsLoaded(type) && strPath != StoredPath(type)) return MoveSettingsFile(strPath, type);
    // A file with content is loaded as it is, from what the read here gave, and so is one that
    // is there but cannot be read; only a missing or empty one is prepared first, and read
    // after that.
    std::string bytes;
    bool bRead = false;
    bool bInPlace = false;
    if (IsDocumentType(type) && !IsLoaded(type)) {
      bRead = os::ReadWholeFile(strPath, bytes);
      bInPlace = bRead ? !bytes.empty() : !os::LastErrorIsNotFound();
    }
    bool bFilled = false;
    if (!bInPlace && !PrepareFile(strPath, kDefaultDocument, kDefaultDocumentSize, bFilled)) {
      return false;
    }
    // The stored path names the file that the document is loaded from.
    SetStoredPath(type, strPath);
    const bool bLoaded =
        bInPlace ? LoadDocument(type, strPath, bRead, bytes) : InitSysFile(strPath.c_str(), type);
    if (!bLoaded) {
      LOG(2, msg::kInitFailed);
      return false;
    }
    return true;
  });
}

// Makes sure that a file with content is at path: creates its last folder level, and writes
// the size bytes at contents into a missing or empty file, under the file's lock, which bFilled
// then tells. A file with content is not touched, and needs no lock.
bool CConfigFileServiceImpl::PrepareFile(const WideString& path, const char* contents, size_t size,
                                         bool& bFilled) {
  // Only the last folder level is made; a missing parent makes the open below fail.
  const size_t separator = path.rfind(os::kPathSeparator);
  if (separator != WideString::npos) os::CreateFolder(path.substr(0, separator + 1));
  uint64_t fileSize = 0;
  if (os::FileSize(path, fileSize) && fileSize > 0) return true;
  const CHeldFileLock lock(path, true);
  if (!lock.Held()) {
    if (lock.TimedOut()) LOG(2, msg::kFileLocked);
    LOG(2, msg::kCreateFileFailed);
    return false;
  }
  if (!os::LockedFileSize(lock.Lock(), fileSize)) {
    LOG(2, msg::kFirstReadFailed);
    return false;
  }
  if (fileSize > 0) return true;
  // The file appears whole or not at all: a failure leaves no empty or partial file behind.
  if (!os::ReplaceFileContents(lock.Lock(), std::string(contents, size), true)) {
    LOG(2, msg::kWriteFileFailed);
    return false;
  }
  bFilled = true;
  return true;
}

bool CConfigFileServiceImpl::InitSysFile(const WideChar* path, int32_t type) {
  return Guarded(Access::Write, msg::kInitSysFileException, false, [&] {
    if (type == kSysDocument && m_bSysFileInited) {
      LOG(4, msg::kSysInited);
      return true;
    }
    if (type == kUserDocument && m_bUserFileInited) {
      LOG(4, msg::kUserInited);
      return true;
    }
    if (!IsDocumentType(type)) return false;
    const WideString strPath = path != nullptr ? path : WideString();
    std::string bytes;
    const bool bRead = os::ReadWholeFile(strPath, bytes);
    return LoadDocument(type, strPath, bRead, bytes);
  });
}

bool CConfigFileServiceImpl::LoadDocument(int32_t type, const WideString& path, bool bRead,
                                          std::string& bytes) {
  CMarkupSTL doc;
  std::string fileBytes;
  const bool bLoaded = LoadSettingsFile(path, type == kUserDocument, bRead, bytes, doc, fileBytes);
  StoreFileDocument(type, doc, std::move(fileBytes), os::FileIdentity());
  if (!bLoaded) return false;
  (type == kSysDocument ? m_bSysFileInited : m_bUserFileInited) = true;
  return true;
}

// The settings document that the bytes of a file hold, at the top of the document; a text that
// parses but whose root is not the settings root stays in doc. A file in UTF-16 is converted to
// UTF-8 text first, and its bytes go to fileBytes, so that a change of the file can still be
// told; fileBytes is empty for every other file.
CConfigFileServiceImpl::ParseResult CConfigFileServiceImpl::ParseSettings(std::string&& bytes,
                                                                          CMarkupSTL& doc,
                                                                          std::string& fileBytes) {
  std::string text;
  fileBytes.clear();
  if (Utf16DocumentToUtf8(bytes, text)) {
    fileBytes = std::move(bytes);
  } else {
    text = std::move(bytes);
  }
  if (!doc.SetDoc(std::move(text)) || !doc.IsWellFormed()) return ParseResult::Unparseable;
  if (!doc.FindElem(kRootElement)) return ParseResult::OtherRoot;
  doc.ResetPos();
  return ParseResult::Loaded;
}

// Loads the settings file at path into doc, from the caller's read of it (os::ReadWholeFile):
// bRead its result, bytes what it read, taken here. Saves replace a file whole, so that read
// needs no lock; a file that does not parse may be one that another process is writing in
// place, so it is read again under the lock before anything is decided. A file that cannot be
// read is left alone. With bRepair (the user file) a file whose bytes do not parse is kept
// beside it and rebuilt with the default document, as is a missing one; without it the file is
// never written here.
bool CConfigFileServiceImpl::LoadSettingsFile(const WideString& path, bool bRepair, bool bRead,
                                              std::string& bytes, CMarkupSTL& doc,
                                              std::string& fileBytes) {
  if (bRead && ParseSettings(std::move(bytes), doc, fileBytes) == ParseResult::Loaded) return true;
  if (!bRead && (!bRepair || !os::LastErrorIsNotFound())) return false;
  const CHeldFileLock lock(path, true);
  if (!lock.Held()) return false;
  if (os::ReadLockedFile(lock.Lock(), bytes)) {
    const ParseResult result = ParseSettings(std::string(bytes), doc, fileBytes);
    if (result == ParseResult::Loaded) return true;
    if (!bRepair || result == ParseResult::OtherRoot) return false;
    if (!KeepUnloadableFile(lock.Lock(), path, bytes)) return false;
  } else if (!bRepair || !os::LastErrorIsNotFound()) {
    return false;
  }
  if (!os::RecreateFile(lock.Lock(), std::string(kDefaultDocument, kDefaultDocumentSize))) {
    LOG(2, msg::kWriteFileFailed);
    return false;
  }
  return os::ReadLockedFile(lock.Lock(), bytes) &&
         ParseSettings(std::move(bytes), doc, fileBytes) == ParseResult::Loaded;
}

// A file with content that does not load may still be the user's only copy of their settings:
// its bytes, as read under the lock, are copied beside it, under the first kept-copy name that
// is free, before the rebuild. Kept copies are never replaced. A file whose content cannot be
// kept is not rebuilt.
bool CConfigFileServiceImpl::KeepUnloadableFile(const os::FileLock& lock, const WideString& path,
                                                const std::string& contents) {
  if (contents.empty()) return true;
  WideString keptPath;
  for (unsigned n = 1;; ++n) {
    const WideString suffix = KeptCopySuffix(n);
    keptPath = path + suffix;
    if (os::KeepCopy(lock, suffix, contents)) {
      LOG(2, msg::UserFileKept(WideToMultiByte(keptPath.c_str(), kCodePageDefault)));
      return true;
    }
    if (!os::LastErrorIsAlreadyExists() || n == kMaxKeptCopies) break;
  }
  LOG(2, msg::UserFileNotKept(WideToMultiByte(keptPath.c_str(), kCodePageDefault)));
  return false;
}

// Moves the loaded document of that type to the file at path, which becomes its stored path:
// a missing or empty file receives the stored document at once, and a file with content is
// loaded in its place. A file with content that does not load is left as it is, and so are the
// stored path and document; the result is then false.
bool CConfigFileServiceImpl::MoveSettingsFile(const WideString& path, int32_t type) {
  const std::string& text = Document(type).GetDoc();
  bool bFilled = false;
  if (!PrepareFile(path, text.data(), text.size(), bFilled)) return false;
  if (bFilled) {
    SetStoredPath(type, path);
    // The new file holds the stored document as it is, handed over or not.
    MarkInFile(type, std::string(), os::FileIdentity());
    return true;
  }
  CMarkupSTL doc;
  std::string fileBytes;
  std::string bytes;
  const bool bRead = os::ReadWholeFile(path, bytes);
  if (!LoadSettingsFile(path, false, bRead, bytes, doc, fileBytes)) {
    LOG(2, msg::kInitFailed);
    return false;
  }
  SetStoredPath(type, path);
  StoreFileDocument(type, doc, std::move(fileBytes), os::FileIdentity());
  return true;
}

// Before a change, with the settings-file lock taken: when another process changed the file of
// a loaded document since this one last loaded or saved it, the file's document becomes the
// stored one, unless the stored one was handed over and is still to be saved: the change saves
// it. A file that has gone is written anew from memory by the save. False, logged, when the
// lock was not taken or the file cannot be read (the change's save failure) or no longer loads
// (a document without its root).
bool CConfigFileServiceImpl::SyncWithFile(int32_t type, const CHeldFileLock& lock,
                                          const char* saveFailure) {
  if (!lock.Held()) {
    if (lock.TimedOut()) LOG(2, msg::kFileLocked);
    LOG(2, saveFailure);
    return false;
  }
  if (!IsLoaded(type) || HandedOver(type)) return true;
  // A settled identity that shows no change spares reading the file; otherwise it is compared
  // in pieces, and the whole text is read only when it changed. No process of the service
  // writes the file while this one holds its lock, so the file identified is the one compared.
  const os::FileIdentity identity = IdentityOf(lock.Lock());
  if (ShowsNoChange(Identity(type), identity)) return true;
  bool bUnchanged = false;
  std::string bytes;
  if (!os::LockedFileEquals(lock.Lock(), DiskText(type), bUnchanged) ||
      (!bUnchanged && !os::ReadLockedFile(lock.Lock(), bytes))) {
    if (os::LastErrorIsNotFound()) return true;
    LOG(2, saveFailure);
    return false;
  }
  if (bUnchanged) {
    Identity(type) = identity;
    return true;
  }
  CMarkupSTL doc;
  std::string fileBytes;
  if (ParseSettings(std::move(bytes), doc, fileBytes) != ParseResult::Loaded) {
    LOG(2, msg::kFindRootFailed);
    return false;
  }
  StoreFileDocument(type, doc, std::move(fileBytes), identity);
  LOG(4, type == kSysDocument ? msg::kSysReloaded : msg::kUserReloaded);
  return true;
}

// A change of a settings file, under its lock, from what the file holds: made on a copy of the
// stored document, which readers go on reading meanwhile, saved, and only then put in the
// stored one's place, so that no one sees a change that did not reach the file. Nothing that
// can fail runs after the save. A document without its root (never loaded, or another type
// code) fails before any lock is taken.
template <typename Change>
bool CConfigFileServiceImpl::ChangeDocument(int32_t type, bool makeWritable,
                                            const char* saveFailure, Change change) {
  if (!IsDocumentType(type) || !HasRoot(Document(type))) {
    LOG(2, msg::kFindRootFailed);
    return false;
  }
  const CHeldFileLock lock(StoredPath(type), true);
  if (!SyncWithFile(type, lock, saveFailure)) return false;
  CMarkupSTL doc = Document(type);
  const char* failure = change(doc);
  if (failure == nullptr && !os::ReplaceFileContents(lock.Lock(), doc.GetDoc(), makeWritable)) {
    failure = saveFailure;
  }
  if (failure != nullptr) {
    LOG(2, failure);
    return false;
  }
  doc.ResetPos();
  StoreFileDocument(type, doc, std::string(), IdentityOf(lock.Lock()));
  return true;
}

// Whether a change's search for the root, from the document's position, finds it.
bool CConfigFileServiceImpl::HasRoot(const CMarkupSTL& stored) {
  CMarkupSTL doc = stored;
  return doc.FindElem(kRootElement);
}

// ---- reading, writing, removing ----

uint32_t CConfigFileServiceImpl::GetSysSetting(const WideChar* strModuleName,
                                               const WideChar* strItemName, WideChar* strValue,
                                               uint32_t uiLength, int32_t type) {
  HeldMessage message{0, 0, std::string()};
  const uint32_t result = Guarded(Access::Read, msg::kGetSysSettingException, 0u, [&] {
    return ReadSetting(strModuleName, strItemName, strValue, uiLength, type, message);
  });
  if (message.level != 0) WriteLog(message.level, message.line, message.text);
  return result;
}

// The read under the shared service lock; its message, if any, goes out after the lock is
// released.
uint32_t CConfigFileServiceImpl::ReadSetting(const WideChar* strModuleName,
                                             const WideChar* strItemName, WideChar* strValue,
                                             uint32_t uiLength, int32_t type,
                                             HeldMessage& message) {
  const auto fail = [&message](int32_t level, int32_t line, std::string text) {
    message = HeldMessage{level, line, std::move(text)};
    return 0u;
  };
  SettingName module;
  SettingName item;
  if (!module.Assign(strModuleName) || !item.Assign(strItemName)) {
    return fail(2, __LINE__, msg::kBadName);
  }
  if (HasNoFile(type)) return fail(2, __LINE__, msg::kNoFile);
  // The stored document is read in place, so that readers share nothing they write.
  static const CMarkupSTL kNoDocument;
  const CMarkupSTL& doc = IsDocumentType(type) ? Document(type) : kNoDocument;
  const std::string_view path[] = {kRootElement, module.view(), item.view()};
  char text[kReadBufferBytes];
  size_t length = 0;
  const size_t found = doc.ReadPath(path, 3, text, sizeof text, length);
  if (found == 0) return fail(2, __LINE__, msg::kFindMainFailed);
  if (found == 1) return fail(3, __LINE__, msg::ModuleNotFound(module.c_str()));
  if (found == 2) return fail(3, __LINE__, msg::ItemNotFound(module.c_str(), item.c_str()));
  // A text longer than the buffers (only a file edited by hand holds one) goes to the heap.
  std::string longText;
  const char* bytes = text;
  if (length > sizeof text) {
    longText.resize(length);
    doc.ReadPath(path, 3, &longText[0], length, length);
    bytes = longText.data();
  }
  // A text of length bytes has at most length units: a buffer with room for that many and the
  // terminator takes the units at once, and nothing is written to a buffer that is too small.
  size_t size = 0;
  if (strValue != nullptr && uiLength > length) {
    os::Utf8ToUtf16(bytes, length, strValue, uiLength - 1, size);
    strValue[size] = 0;
    return static_cast<uint32_t>(size + 1);
  }
  WideChar units[kReadBufferBytes];
  WideString longUnits;
  const WideChar* value = units;
  if (!os::Utf8ToUtf16(bytes, length, units, kReadBufferBytes, size)) {
    longUnits.resize(size);
    os::Utf8ToUtf16(bytes, length, &longUnits[0], size, size);
    value = longUnits.data();
  }
  const uint32_t result = static_cast<uint32_t>(size + 1);
  if (uiLength == 0 || strValue == nullptr) return result;
  if (uiLength < result) return fail(2, __LINE__, msg::kBufferTooSmall);
  std::char_traits<WideChar>::copy(strValue, value, size);
  strValue[size] = 0;
  return result;
}

bool CConfigFileServiceImpl::SetUserSetting(const WideChar* strModuleName,
                                            const WideChar* strItemName, const WideChar* strValue,
                                            int32_t type) {
  return Guarded(Access::Write, msg::kSetUserSettingException, false, [&] {
    SettingName module;
    SettingName item;
    if (!module.Assign(strModuleName) || !item.Assign(strItemName)) {
      LOG(2, msg::kBadName);
      return false;
    }
    if (strValue == nullptr) {
      LOG(2, msg::kSetUserSettingException);
      return false;
    }
    // A value with an unpaired surrogate would be read back other than it was written; one
    // that XML 1.0 cannot hold would leave a file that no XML reader takes.
    const size_t valueUnits = std::char_traits<WideChar>::length(strValue);
    if (valueUnits > kMaxValueUnits || HasUnpairedSurrogate(strValue, valueUnits)) {
      LOG(2, msg::kBadName);
      return false;
    }
    const std::string value = WideToMultiByte(strValue, kCodePageUtf8);
    if (!xml::IsXmlText(value)) {
      LOG(2, msg::kBadName);
      return false;
    }
    if (HasNoFile(type)) {
      LOG(2, msg::kNoFile);
      return false;
    }
    // A read-only file is made writable first, and stays so.
    return ChangeDocument(type, true, msg::kSaveFailed, [&](CMarkupSTL& doc) -> const char* {
      if (!doc.FindElem(kRootElement)) return msg::kFindRootFailed;
      if (!doc.FindChildElem(module.c_str())) {
        const bool bAdded = doc.AddChildElem(module.c_str()) && doc.IntoElem() &&
                            doc.AddChildElem(item.c_str(), value.c_str());
        return bAdded ? nullptr : msg::kAddModuleFailed;
      }
      if (!doc.IntoElem()) return msg::kIntoFailed;
      if (doc.FindChildElem(item.c_str())) {
        return doc.SetChildData(value.c_str()) ? nullptr : msg::kSetChildDataFailed;
      }
      return doc.AddChildElem(item.c_str(), value.c_str()) ? nullptr : msg::kAddChildFailed;
    });
  });
}

bool CConfigFileServiceImpl::DelSysSetting(const WideChar* strModuleName,
                                           const WideChar* strItemName, int32_t type) {
  return Guarded(Access::Write, msg::kDelSysSettingException, false, [&] {
    if (HasNoFile(type)) {
      LOG(2, msg::kNoFile);
      return false;
    }
    // Without an item name the whole module goes.
    SettingName module;
    SettingName item;
    if (!module.Assign(strModuleName) ||
        (!IsNullOrEmpty(strItemName) && !item.Assign(strItemName))) {
      LOG(2, msg::kBadName);
      return false;
    }
    // The removal reaches the stored document too, so that a removed setting is no longer
    // read and the next write does not bring it back.
    return ChangeDocument(type, false, msg::kFindChildFailed, [&](CMarkupSTL& doc) -> const char* {
      if (!doc.FindElem(kRootElement)) return msg::kFindRootFailed;
      if (!doc.FindChildElem(module.c_str())) return msg::kFindChildFailed;
      if (!item.empty() && (!doc.IntoElem() || !doc.FindChildElem(item.c_str()))) {
        return msg::kFindChildFailed;
      }
      return doc.RemoveChildElem() ? nullptr : msg::kFindChildFailed;
    });
  });
}

// ---- documents and paths ----

void CConfigFileServiceImpl::GetConfigDoc(int32_t type, CMarkupSTL& doc) {
  const CServiceLockGuard guard(m_lock, Access::Read);
  if (type == kSysDocument) doc = m_sysDoc;
  if (type == kUserDocument) doc = m_userDoc;
}

// The handed-over document stays until it is saved: the next change saves it, even when the
// file changed meanwhile.
void CConfigFileServiceImpl::SetConfigDoc(int32_t type, CMarkupSTL& doc) {
  const CServiceLockGuard guard(m_lock, Access::Write);
  if (!IsDocumentType(type)) return;
  CMarkupSTL copy = doc;
  Publish(type, copy);
  HandedOver(type) = true;
}

std::string CConfigFileServiceImpl::GetConfigFilePath(int32_t type) {
  try {
    const CServiceLockGuard guard(m_lock, Access::Read);
    const WideString& path = StoredPath(type);
    if (path.empty()) return std::string();
    return WideToMultiByte(path.c_str(), kCodePageDefault);
  } catch (...) {
    return std::string();
  }
}

}  // namespace cfp

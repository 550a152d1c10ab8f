// The service's operations on one document, and what their failures mean.
#include "SettingsDocument.h"

#include <filesystem>

#include "HostPlatform.h"
#include "SettingsFileCheck.h"

namespace fs = std::filesystem;

namespace {

// The library's texts that cfghost tells failures by (docs/hosting.md, Log messages).
const char kBadName[] = "NULL == strModuleName || NULL == strItemName!";
const char kNoFile[] = "System file is empty!";
const char kNoRoot[] = "FindElem() failed!";
const char kItemHasChildren[] = "SetChildData() failed!";
const char kRemoveFailed[] = "FindChildElem() failed!";
const char kCreateFailed[] = "Create file failed!";
const char kWriteFailed[] = "Write file failed!";
const char kLockedElsewhere[] = "Settings file locked by another process!";

bool Logged(const std::vector<LogRecord>& records, const char* message) {
  for (const LogRecord& record : records) {
    if (record.message == message) return true;
  }
  return false;
}

// A level 3 record that begins so: a module or item missing on a read.
bool LoggedMissing(const std::vector<LogRecord>& records, const char* start) {
  for (const LogRecord& record : records) {
    if (record.level == 3 && record.message.rfind(start, 0) == 0) return true;
  }
  return false;
}

WideString Wide(const std::string& utf8) { return host::Utf8ToWide(utf8); }

// Where the service keeps the file of that type when it cannot make it: beside the executable.
std::string DefaultPath(int32_t type) {
  const fs::path executable = host::ExecutableFile();
  if (executable.empty()) return "the settings file";
  const fs::path folder = executable.parent_path();
  return (type == 0 ? folder / "SysSetting.xml" : folder / "userdata" / "UserSetting.xml")
      .u8string();
}

// Why the file does not load, read the way the service reads it.
std::string LoadProblem(const std::string& path) {
  std::string problem;
  switch (CheckSettingsFile(fs::u8path(path), problem)) {
    case FileState::Missing: return "it does not exist";
    case FileState::DoesNotLoad: return problem;
    case FileState::Loads: break;
  }
  return "the service could not load it";
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

CSettingsDocument::CSettingsDocument(IConfigFileService& service, int32_t type, CLogService& log)
    : m_service(service), m_type(type), m_log(log) {}

Outcome CSettingsDocument::Open(const std::string& filePath, bool bCreate) {
  if (!filePath.empty()) {
    m_path = fs::absolute(fs::u8path(filePath)).lexically_normal().u8string();
    std::string problem;
    switch (CheckSettingsFile(fs::u8path(m_path), problem)) {
      case FileState::Missing:
        if (!bCreate) return Outcome{kExitMissing, m_path + ": no such settings file"};
        break;
      case FileState::DoesNotLoad:
        return Outcome{kExitCannotLoad, "cannot load " + m_path + ": " + problem};
      case FileState::Loads: break;
    }
    m_log.TakeRecords();  // what the service's start said is about its own files
    if (!m_service.InitSysConfigFile(Wide(m_path).c_str(), m_type)) return OpenFailure();
  } else {
    const std::string path = m_service.GetConfigFilePath(m_type);
    if (path.empty()) {
      m_path = DefaultPath(m_type);
      return OpenFailure();
    }
    m_path = host::WideToUtf8(host::SystemToWide(path).c_str());
  }
  return Copy().FindElem(kRootElement) ? Outcome() : LoadFailure();
}

Outcome CSettingsDocument::Read(const std::string& module, const std::string& item,
                                std::string& value) {
  m_log.TakeRecords();
  const WideString wideModule = Wide(module);
  const WideString wideItem = Wide(item);
  const uint32_t size =
      m_service.GetSysSetting(wideModule.c_str(), wideItem.c_str(), nullptr, 0, m_type);
  std::vector<WideChar> buffer(size);
  if (size != 0 && m_service.GetSysSetting(wideModule.c_str(), wideItem.c_str(), buffer.data(),
                                           size, m_type) == size) {
    value = host::WideToUtf8(buffer.data());
    return Outcome();
  }
  const std::vector<LogRecord> records = m_log.TakeRecords();
  if (Logged(records, kBadName)) return Refused(Setting{module, item, ""}, RuleScope::Names);
  if (LoggedMissing(records, "FindElem(") || LoggedMissing(records, "FindChildElem(")) {
    const Outcome missing = Missing(module, item, true);
    if (!missing.Done()) return missing;
  }
  return LoadFailure();
}

Outcome CSettingsDocument::Write(const Setting& setting) {
  m_log.TakeRecords();
  if (m_service.SetUserSetting(Wide(setting.module).c_str(), Wide(setting.item).c_str(),
                               Wide(setting.value).c_str(), m_type))
    return Outcome();
  const std::vector<LogRecord> records = m_log.TakeRecords();
  if (Logged(records, kBadName)) return Refused(setting, RuleScope::All);
  if (Logged(records, kNoRoot) || Logged(records, kNoFile)) return LoadFailure();
  if (Logged(records, kItemHasChildren)) return HoldsElements(setting);
  return WriteFailure(records);
}

Outcome CSettingsDocument::Remove(const std::string& module, const std::string& item, bool bItem) {
  m_log.TakeRecords();
  const WideString wideItem = Wide(item);
  if (m_service.DelSysSetting(Wide(module).c_str(), bItem ? wideItem.c_str() : nullptr, m_type))
    return Outcome();
  const std::vector<LogRecord> records = m_log.TakeRecords();
  if (Logged(records, kBadName))
    return Refused(Setting{module, item, ""}, bItem ? RuleScope::Names : RuleScope::Module);
  if (Logged(records, kNoRoot) || Logged(records, kNoFile)) return LoadFailure();
  // The service says the same when the setting is missing and when its removal is not saved.
  if (Logged(records, kRemoveFailed)) {
    const Outcome missing = Missing(module, item, bItem);
    if (!missing.Done()) return missing;
  }
  return WriteFailure(records);
}

Outcome CSettingsDocument::Modules(std::vector<Module>& modules) {
  return ReadModules(Copy(), modules) ? Outcome() : LoadFailure();
}

CMarkupSTL CSettingsDocument::Copy() {
  CMarkupSTL doc;
  m_service.GetConfigDoc(m_type, doc);
  doc.ResetPos();  // the copy stands where the service's document stood
  return doc;
}

// The service saves a document set with SetConfigDoc only when a setting changes. So the new
// document goes in with one more, empty module of a name it does not use, and the removal of
// that module is the one save, leaving exactly the new document in the file. The service keeps
// a document handed over until it is saved, also when another process changed the file
// meanwhile: the new document replaces that change too.
Outcome CSettingsDocument::Replace(const CMarkupSTL& doc) {
  std::vector<Module> modules;
  ReadModules(doc, modules);
  std::string extra = "cfghost-replace";
  for (int n = 2; FindModule(modules, extra) != nullptr; ++n)
    extra = "cfghost-replace-" + std::to_string(n);
  CMarkupSTL staged(doc);
  staged.ResetPos();
  staged.FindElem(kRootElement);
  staged.AddChildElem(extra.c_str());
  staged.ResetPos();  // the service looks for the root from the position it is given
  m_service.SetConfigDoc(m_type, staged);
  m_log.TakeRecords();
  if (m_service.DelSysSetting(Wide(extra).c_str(), nullptr, m_type)) return Outcome();
  return WriteFailure(m_log.TakeRecords());
}

Outcome CSettingsDocument::OpenFailure() {
  const std::vector<LogRecord> records = m_log.TakeRecords();
  if (Logged(records, kLockedElsewhere)) return LockedElsewhere();
  if (!Logged(records, kCreateFailed) && !Logged(records, kWriteFailed)) return LoadFailure();
  const std::string problem = host::WriteProblem(fs::u8path(m_path));
  return Outcome{kExitCannotWrite,
                 "cannot create " + m_path + ": " +
                     (problem.empty() ? "the service could not create or fill it" : problem)};
}

Outcome CSettingsDocument::LoadFailure() const {
  return Outcome{kExitCannotLoad, "cannot load " + m_path + ": " + LoadProblem(m_path)};
}

Outcome CSettingsDocument::WriteFailure(const std::vector<LogRecord>& records) const {
  if (Logged(records, kLockedElsewhere)) return LockedElsewhere();
  const std::string problem = host::WriteProblem(fs::u8path(m_path));
  return Outcome{
      kExitCannotWrite,
      "cannot write " + m_path + ": " +
          (problem.empty() ? "the service could not save it (the disk may be full)" : problem)};
}

Outcome CSettingsDocument::LockedElsewhere() const {
  return Outcome{kExitCannotWrite, m_path + ": locked by another process"};
}

Outcome CSettingsDocument::Refused(const Setting& setting, RuleScope scope) const {
  const std::string rule = BrokenRule(setting, scope);
  return Outcome{kExitUsage, rule.empty() ? "the service refused module " + Quoted(setting.module) +
                                                ", item " + Quoted(setting.item)
                                          : rule};
}

// Exit 1 with its sentence when the setting is not in the document; done when it is.
Outcome CSettingsDocument::Missing(const std::string& module, const std::string& item, bool bItem) {
  std::vector<Module> modules;
  const Outcome read = Modules(modules);
  if (!read.Done()) return read;
  const Module* found = FindModule(modules, module);
  if (found == nullptr) return NoModule(module);
  if (bItem && FindItem(*found, item) == nullptr)
    return Outcome{kExitMissing,
                   m_path + ": module " + Quoted(module) + " has no item " + Quoted(item)};
  return Outcome();
}

Outcome CSettingsDocument::HoldsElements(const Setting& setting) const {
  return Outcome{kExitCannotWrite, "cannot write " + m_path + ": item " + Quoted(setting.item) +
                                       " of module " + Quoted(setting.module) +
                                       " holds elements of its own"};
}

Outcome CSettingsDocument::NoModule(const std::string& module) const {
  return Outcome{kExitMissing, m_path + ": there is no module " + Quoted(module)};
}

// One document of the service, the system or the user settings, with cfghost's diagnosis of
// every failure: which exit code it means and why it happened, in plain words.
#ifndef CFGHOST_SETTINGSDOCUMENT_H
#define CFGHOST_SETTINGSDOCUMENT_H

#include <string>
#include <vector>

#include "ExitCodes.h"
#include "IConfigFileService.h"
#include "LogService.h"
#include "MarkupSTL.h"
#include "Setting.h"
#include "SettingRules.h"

// The result of a step: an exit code, and for a failure cfghost's sentence.
struct Outcome {
  int code = kExitDone;
  std::string message;
  bool Done() const { return code == kExitDone; }
};

// Works through the service alone; reads the service's log records to tell what failed, and
// the file itself to tell why.
class CSettingsDocument {
 public:
  CSettingsDocument(IConfigFileService& service, int32_t type, CLogService& log);

  // Makes the file at filePath (UTF-8; empty: the service's own file) the document's file,
  // as a host does that moves its files, once cfghost found that it loads: a file that does
  // not load is left alone (exit 3), and a missing one is created only with bCreate (else
  // exit 1). Then checks that the document is loaded.
  Outcome Open(const std::string& filePath, bool bCreate);
  // The file's path in UTF-8; known after Open, for a failed Open where it was looked for.
  const std::string& Path() const { return m_path; }

  Outcome Read(const std::string& module, const std::string& item, std::string& value);
  Outcome Write(const Setting& setting);
  // The item, or the whole module when bItem is false.
  Outcome Remove(const std::string& module, const std::string& item, bool bItem);
  // The document's modules as the service reads them.
  Outcome Modules(std::vector<Module>& modules);
  // A copy of the document, at its top.
  CMarkupSTL Copy();
  // Replaces the document with doc (which has a vexadoc root) and saves it, once; when another
  // process changed the file meanwhile, nothing (exit 4).
  Outcome Replace(const CMarkupSTL& doc);
  // Exit 4 with its sentence: the setting's item holds elements, so it takes no value.
  Outcome HoldsElements(const Setting& setting) const;
  // Exit 1 with its sentence: the document has no module of that name.
  Outcome NoModule(const std::string& module) const;

 private:
  Outcome OpenFailure();
  Outcome LoadFailure() const;
  Outcome WriteFailure(const std::vector<LogRecord>& records) const;
  Outcome LockedElsewhere() const;
  Outcome Refused(const Setting& setting, RuleScope scope) const;
  Outcome Missing(const std::string& module, const std::string& item, bool bItem);

  IConfigFileService& m_service;
  const int32_t m_type;
  CLogService& m_log;
  std::string m_path;
};

#endif

// The commands of cfghost: each is a few calls of the service.
#include "Commands.h"

#include <string>
#include <vector>

#include "Json.h"
#include "LineFormat.h"
#include "LoadInput.h"
#include "MarkupSTL.h"
#include "ReplaceLosses.h"
#include "SettingRules.h"

namespace {

// The end of a record in the line format: a newline, or with -z a zero byte.
char RecordEnd(const CommandLine& commandLine) { return commandLine.bNull ? '\0' : '\n'; }

void PrintValue(const CommandLine& commandLine, const std::string& value, std::ostream& out) {
  if (commandLine.format == Format::Json)
    out << JsonString(value) << '\n';
  else
    out << value << RecordEnd(commandLine);
}

Outcome Get(const CommandLine& commandLine, CSettingsDocument& document, std::ostream& out) {
  std::string value;
  const Outcome read = document.Read(commandLine.operands[0], commandLine.operands[1], value);
  if (read.Done()) PrintValue(commandLine, value, out);
  return read;
}

Outcome Del(const CommandLine& commandLine, CSettingsDocument& document) {
  const std::vector<std::string>& operands = commandLine.operands;
  const bool bItem = operands.size() > 1;
  return document.Remove(operands[0], bItem ? operands[1] : std::string(), bItem);
}

// Module names, or one module's items.
Outcome List(const CommandLine& commandLine, CSettingsDocument& document, std::ostream& out) {
  std::vector<Module> modules;
  const Outcome read = document.Modules(modules);
  if (!read.Done()) return read;
  const bool bJson = commandLine.format == Format::Json;
  if (commandLine.operands.empty()) {
    if (bJson) {
      out << JsonNames(modules) << '\n';
    } else {
      for (const Module& module : modules) out << module.name << RecordEnd(commandLine);
    }
    return read;
  }
  const Module* module = FindModule(modules, commandLine.operands[0]);
  if (module == nullptr) return document.NoModule(commandLine.operands[0]);
  if (bJson) {
    out << JsonItems(*module) << '\n';
    return read;
  }
  for (const auto& item : module->items)
    out << item.first << '=' << (commandLine.bNull ? item.second : EscapeValue(item.second))
        << RecordEnd(commandLine);
  return read;
}

Outcome Dump(const CommandLine& commandLine, CSettingsDocument& document, std::ostream& out) {
  std::vector<Module> modules;
  const Outcome read = document.Modules(modules);
  if (!read.Done()) return read;
  if (commandLine.format == Format::Json) {
    out << JsonModules(modules) << '\n';
    return read;
  }
  for (const Setting& setting : AllSettings(modules))
    out << SettingRecord(setting, !commandLine.bNull) << RecordEnd(commandLine);
  return read;
}

InputForm FormOf(const CommandLine& commandLine) {
  if (commandLine.bXml) return InputForm::Xml;
  if (commandLine.bNull) return InputForm::Records;
  return commandLine.format == Format::Json ? InputForm::Json : InputForm::Lines;
}

Outcome LossRefusal(const std::string& path, const std::vector<std::string>& losses) {
  std::string list;
  for (const std::string& loss : losses) list += (list.empty() ? "" : ", ") + loss;
  return Outcome{kExitUsage, "load --replace would drop from " + path +
                                 " what its input cannot carry: " + list +
                                 "; nothing was loaded (--force drops them)"};
}

// Every setting first through the rules, since a document handed over whole is not checked by
// the service; then the new document in one save: for a merge the current one with the input
// added, for --replace the input's own for --xml, else the current one with its modules
// replaced. A refused setting changes nothing.
Outcome Load(const CommandLine& commandLine, CSettingsDocument& document) {
  const std::string path = commandLine.operands.empty() ? "-" : commandLine.operands[0];
  LoadInput input;
  std::string error;
  if (!ReadLoadInput(path, FormOf(commandLine), input, error)) return Outcome{kExitUsage, error};
  for (const Setting& setting : input.content.settings) {
    const std::string rule = BrokenRule(setting, RuleScope::All);
    if (!rule.empty()) return Outcome{kExitUsage, rule + "; nothing was loaded"};
  }
  if (commandLine.bReplace && commandLine.bXml) return document.Replace(input.doc);
  CMarkupSTL doc = document.Copy();
  if (commandLine.bReplace && !commandLine.bForce) {
    const std::vector<std::string> losses = ReplaceLosses(doc.GetDoc(), input.content);
    if (!losses.empty()) return LossRefusal(document.Path(), losses);
  }
  const Setting* refused =
      commandLine.bReplace ? ReplaceModules(doc, input.content) : MergeSettings(doc, input.content);
  if (refused != nullptr) return document.HoldsElements(*refused);
  return document.Replace(doc);
}

Outcome Show(CSettingsDocument& document, std::ostream& out) {
  out << document.Copy().GetDoc();
  return Outcome();
}

Outcome Run(const CommandLine& commandLine, CSettingsDocument& document, std::ostream& out) {
  const std::vector<std::string>& operands = commandLine.operands;
  switch (commandLine.command) {
    case Command::Get: return Get(commandLine, document, out);
    case Command::Set: return document.Write(Setting{operands[0], operands[1], operands[2]});
    case Command::Del: return Del(commandLine, document);
    case Command::List: return List(commandLine, document, out);
    case Command::Dump: return Dump(commandLine, document, out);
    case Command::Load: return Load(commandLine, document);
    case Command::Show: return Show(document, out);
    case Command::Path: out << document.Path() << '\n'; return Outcome();
    case Command::Init:
    case Command::Help: return Outcome();  // Open did init's work; main answers help
  }
  return Outcome();
}

// The commands that create a missing file: those that add settings, and init, which prepares
// it. A removal has nothing to remove from a missing file.
bool Creates(Command command) {
  return command == Command::Set || command == Command::Load || command == Command::Init;
}

}  // namespace

int RunCommand(const CommandLine& commandLine, CSettingsDocument& document, std::ostream& out,
               std::ostream& err) {
  Outcome outcome = document.Open(commandLine.filePath, Creates(commandLine.command));
  if (outcome.Done()) outcome = Run(commandLine, document, out);
  // get --default: a setting that is missing, in a missing file too, reads as the default.
  if (outcome.code == kExitMissing && commandLine.bHasDefault) {
    PrintValue(commandLine, commandLine.defaultValue, out);
    return kExitDone;
  }
  if (!outcome.Done()) err << "cfghost: " << outcome.message << '\n';
  return outcome.code;
}

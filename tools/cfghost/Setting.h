// One setting, and the modules of a document as the service reads them.
#ifndef CFGHOST_SETTING_H
#define CFGHOST_SETTING_H

#include <string>
#include <utility>
#include <vector>

class CMarkupSTL;

// Names and value in UTF-8.
struct Setting {
  std::string module;
  std::string item;
  std::string value;
};

// The root element of every settings document.
inline constexpr char kRootElement[] = "vexadoc";

struct Module {
  std::string name;
  std::vector<std::pair<std::string, std::string>> items;  // name, value
};

// The modules of a settings document, in its order: the children of its vexadoc root with
// their items. Where a module or item name occurs twice only the first counts, the one the
// service finds. False when the document has no vexadoc root.
bool ReadModules(const CMarkupSTL& doc, std::vector<Module>& modules);

// Every setting of the modules, module by module.
std::vector<Setting> AllSettings(const std::vector<Module>& modules);

// The module of that name, or null.
const Module* FindModule(const std::vector<Module>& modules, const std::string& name);
// The item's value, or null.
const std::string* FindItem(const Module& module, const std::string& item);

// What load puts into a document: the modules that the input names, in its order (JSON names
// empty ones too; lines name none but through their settings), and the settings.
struct SettingsInput {
  std::vector<std::string> modules;
  std::vector<Setting> settings;
};

// Adds what the input holds to the document's modules: every module that is missing is added
// last, in the input's order, and every setting is set in its module, a new item added last;
// a repeated setting takes the last value. Null when all went in; otherwise the setting that
// cannot (its item holds elements), with the document undefined. The document must have a
// vexadoc root.
const Setting* MergeSettings(CMarkupSTL& doc, const SettingsInput& input);

// Removes every module of the document first, so that the input becomes its modules; the
// declaration and whatever stands outside the root stay.
const Setting* ReplaceModules(CMarkupSTL& doc, const SettingsInput& input);

#endif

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

// Removes every module of the document and adds the settings, each module where its first
// setting comes; the declaration and whatever stands outside the root stay. False when the
// document has no vexadoc root or a name is no XML name; the document is then undefined.
bool ReplaceModules(CMarkupSTL& doc, const std::vector<Setting>& settings);

#endif

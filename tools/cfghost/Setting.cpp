// Walking and rebuilding the modules of a settings document.
#include "Setting.h"

#include "MarkupSTL.h"

// Works on a copy because finding elements moves a document's position. The list is cleared before
// the root is looked for, so a false return leaves it empty.
bool ReadModules(const CMarkupSTL& source, std::vector<Module>& modules) {
  CMarkupSTL doc(source);
  doc.ResetPos();  // a copy stands where its original stood
  modules.clear();
  if (!doc.FindElem(kRootElement) || !doc.IntoElem()) return false;
  while (doc.FindElem(nullptr)) {
    const std::string name = doc.GetTagName();
    // A repeated module is skipped whole: its items are not merged into the first one, not even
    // those the first lacks.
    if (FindModule(modules, name) != nullptr) continue;
    Module module{name, {}};
    while (doc.FindChildElem(nullptr)) {
      const std::string item = doc.GetChildTagName();
      if (FindItem(module, item) == nullptr) module.items.emplace_back(item, doc.GetChildData());
    }
    modules.push_back(std::move(module));
  }
  return true;
}

std::vector<Setting> AllSettings(const std::vector<Module>& modules) {
  std::vector<Setting> settings;
  for (const Module& module : modules) {
    for (const auto& item : module.items)
      settings.push_back(Setting{module.name, item.first, item.second});
  }
  return settings;
}

// The pointer goes into the caller's vector, so it holds only until that vector changes or goes
// away.
const Module* FindModule(const std::vector<Module>& modules, const std::string& name) {
  for (const Module& module : modules) {
    if (module.name == name) return &module;
  }
  return nullptr;
}

const std::string* FindItem(const Module& module, const std::string& item) {
  for (const auto& entry : module.items) {
    if (entry.first == item) return &entry.second;
  }
  return nullptr;
}

namespace {

// Makes the module the main position, below the root; adds it last when it is missing.
void EnterModule(CMarkupSTL& doc, const std::string& module) {
  // Starts from the top each time, since the previous call left the position on a module below the
  // root.
  doc.ResetPos();
  doc.FindElem(kRootElement);
  doc.IntoElem();
  if (doc.FindElem(module.c_str())) return;
  // The failed search left the position inside the root; the new module must be added as the
  // root's child.
  doc.OutOfElem();
  doc.AddChildElem(module.c_str());
  doc.IntoElem();
}

}  // namespace

// A returned pointer goes into input.settings, so the input must outlive its use.
const Setting* MergeSettings(CMarkupSTL& doc, const SettingsInput& input) {
  for (const std::string& module : input.modules) EnterModule(doc, module);
  for (const Setting& setting : input.settings) {
    EnterModule(doc, setting.module);
    // A repeated setting finds the item that the earlier one added: a=1, then a=2, leaves one item
    // a holding 2.
    if (doc.FindChildElem(setting.item.c_str())
            ? !doc.SetChildData(setting.value.c_str())
            : !doc.AddChildElem(setting.item.c_str(), setting.value.c_str()))
      return &setting;
  }
  doc.ResetPos();
  return nullptr;
}

const Setting* ReplaceModules(CMarkupSTL& doc, const SettingsInput& input) {
  doc.ResetPos();
  doc.FindElem(kRootElement);
  while (doc.FindChildElem(nullptr)) doc.RemoveChildElem();
  return MergeSettings(doc, input);
}

/*
 * Finds one item by root, module and item name, then either copies its text out or changes it in a
 * copy of the document and saves that copy. The stored document is not edited, so repeated writes
 * start alike.
 */
#include "Tinyxml2Peer.h"

#include "DurableFile.h"
#include "WideValue.h"

namespace tinyxml2_peer {

namespace {

// A template, so that a const document gives a const element and a mutable one gives an element
// that Write can change.
template <typename Document>
auto FindItem(Document& doc, const SettingsDocument& settings, const std::string& item)
    -> decltype(doc.FirstChildElement()) {
  auto* root = doc.FirstChildElement("vexadoc");
  auto* module = root != nullptr ? root->FirstChildElement(settings.module.c_str()) : nullptr;
  return module != nullptr ? module->FirstChildElement(item.c_str()) : nullptr;
}

}  // namespace

bool Load(tinyxml2::XMLDocument& doc, const std::string& text) {
  return doc.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS;
}

uint32_t Read(const tinyxml2::XMLDocument& doc, const SettingsDocument& settings, WideChar* buffer,
              uint32_t size) {
  const tinyxml2::XMLElement* item = FindItem(doc, settings, settings.item);
  return item != nullptr ? CopyWideValue(item->GetText(), buffer, size) : 0;
}

bool Write(const tinyxml2::XMLDocument& stored, const SettingsDocument& settings, const char* value,
           const std::string& path) {
  tinyxml2::XMLDocument copy;
  stored.DeepCopy(&copy);
  tinyxml2::XMLElement* item = FindItem(copy, settings, settings.writeItem);
  if (item == nullptr) return false;
  item->SetText(value);
  tinyxml2::XMLPrinter printer(nullptr, true);
  copy.Print(&printer);
  // CStrSize counts the terminating zero, which must stay out of the file: a size of 11 writes 10
  // bytes.
  return ReplaceFileDurably(path, printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

}  // namespace tinyxml2_peer

#include "SettingsDocument.h"

#include <cstdint>
#include <utility>

#include "win32/SettingsFormat.h"

using namespace cfp;

namespace {

// A new file's text, with the modules going before the root's end tag.
const std::string kTail = std::string("</") + kRootElement + ">";
const std::string kHead(kDefaultDocument, kDefaultDocumentSize - kTail.size());
const size_t kItemsPerModule = 16;
const char kValueCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .:/-_";

// A fixed linear congruential sequence, so that every run and every machine sees the same
// values.
class Values {
 public:
  // Writes one value into text; decoded receives it as a reader gets it.
  void Append(std::string& text, std::string& decoded, bool withEntity) {
    const size_t length = 16 + Next() % 25;
    decoded.clear();
    for (size_t i = 0; i < length; ++i) {
      if (withEntity && i == length / 2) {
        const bool lessThan = Next() % 2 == 0;
        const char* entity = lessThan ? "&lt;" : "&amp;";
        text += entity;
        decoded += lessThan ? '<' : '&';
        i += lessThan ? 3 : 4;
        continue;
      }
      const char c = kValueCharacters[Next() % (sizeof kValueCharacters - 1)];
      text += c;
      decoded += c;
    }
  }

 private:
  uint32_t Next() {
    m_state = m_state * 1103515245u + 12345u;
    return m_state >> 16;
  }
  uint32_t m_state = 1;
};

std::string ModuleName(size_t module) { return "Module" + std::to_string(module); }
std::string ItemName(size_t item) { return "Item" + std::to_string(item); }

}  // namespace

SettingsDocument MakeSettingsDocument(std::string label, size_t modules, size_t itemsPerModule) {
  SettingsDocument doc;
  doc.label = std::move(label);
  doc.modules = modules;
  doc.itemsPerModule = itemsPerModule;
  const size_t readModule = (modules + 1) / 2;
  const size_t readItem = itemsPerModule / 2 == 0 ? 1 : itemsPerModule / 2;
  doc.module = ModuleName(readModule);
  doc.item = ItemName(readItem);
  doc.writeItem = ItemName(1);
  doc.removeItem = ItemName(itemsPerModule);

  Values values;
  std::string decoded;
  doc.text = kHead;
  for (size_t m = 1; m <= modules; ++m) {
    const std::string module = ModuleName(m);
    doc.text += "<" + module + ">\r\n";
    for (size_t i = 1; i <= itemsPerModule; ++i) {
      const std::string item = ItemName(i);
      doc.text += "<" + item + ">";
      // Every eighth item has an entity, and so does the one that reads look up.
      values.Append(doc.text, decoded, i % 8 == 0 || i == readItem);
      doc.text += "</" + item + ">\r\n";
      if (m == readModule && i == readItem) doc.value = decoded;
    }
    doc.text += "</" + module + ">\r\n";
  }
  doc.text += kTail;
  return doc;
}

SettingsDocument MakeSettingsDocumentOfSize(std::string label, size_t minBytes) {
  const size_t moduleBytes =
      MakeSettingsDocument("", 1, kItemsPerModule).text.size() - kHead.size() - kTail.size();
  const size_t modules = (minBytes + moduleBytes - 1) / moduleBytes;
  return MakeSettingsDocument(std::move(label), modules == 0 ? 1 : modules, kItemsPerModule);
}

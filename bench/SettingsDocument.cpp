#include "SettingsDocument.h"

#include "win32/SettingsFormat.h"

namespace {

const int kItemsPerModule = 20;

}  // namespace

SettingsDocument MakeSettingsDocument(size_t minBytes) {
  const std::string rootEnd = std::string("</") + kRootElement + ">";
  SettingsDocument doc;
  doc.text.assign(kDefaultDocument, kDefaultDocumentSize - rootEnd.size());
  for (int module = 1; doc.text.size() + rootEnd.size() < minBytes; ++module) {
    doc.lastModule = "Module" + std::to_string(module);
    doc.text += "<" + doc.lastModule + ">\r\n";
    for (int item = 1; item <= kItemsPerModule; ++item) {
      const std::string number = std::to_string(item);
      doc.lastItem = "Item" + number;
      doc.text += "<" + doc.lastItem + ">value" + number + "</" + doc.lastItem + ">\r\n";
    }
    doc.text += "</" + doc.lastModule + ">\r\n";
  }
  doc.text += rootEnd;
  return doc;
}

/*
 * Loads, reads and rewrites a settings document with pugixml. Read walks a parsed document in
 * place, while Write edits a private copy, serialises it to a string and hands that to
 * ReplaceFileDurably, so stored can serve the next write unchanged.
 */
#include "PugixmlPeer.h"

#include "DurableFile.h"
#include "WideValue.h"

namespace pugixml_peer {

namespace {

class StringWriter : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& text) : m_text(text) {}
  void write(const void* data, size_t size) override {
    m_text.append(static_cast<const char*>(data), size);
  }

 private:
  std::string& m_text;
};

void* Allocate(size_t size) { return ::operator new(size); }
void Deallocate(void* p) { ::operator delete(p); }

}  // namespace

void AllocateThroughOperatorNew() { pugi::set_memory_management_functions(Allocate, Deallocate); }

bool Load(pugi::xml_document& doc, const std::string& text) {
  return doc.load_buffer(text.data(), text.size());
}

bool LoadFaithfully(pugi::xml_document& doc, const std::string& text) {
  // parse_default includes parse_eol, which turns CR LF into LF, so it is masked out after the
  // flags are joined.
  const unsigned options =
      (pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata) & ~pugi::parse_eol;
  return doc.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
}

uint32_t Read(const pugi::xml_document& doc, const SettingsDocument& settings, WideChar* buffer,
              uint32_t size) {
  const pugi::xml_node item =
      doc.child("vexadoc").child(settings.module.c_str()).child(settings.item.c_str());
  // child on an empty node gives an empty node, so this one test covers a missing root, module or
  // item.
  return item ? CopyWideValue(item.child_value(), buffer, size) : 0;
}

bool Write(const pugi::xml_document& stored, const SettingsDocument& settings, const char* value,
           const std::string& path) {
  pugi::xml_document copy;
  copy.reset(stored);
  pugi::xml_node item =
      copy.child("vexadoc").child(settings.module.c_str()).child(settings.writeItem.c_str());
  if (!item || !item.text().set(value)) return false;
  std::string text;
  StringWriter writer(text);
  // format_raw adds no indentation or line breaks; the file's own come from the white space nodes
  // that LoadFaithfully keeps, so stored should be loaded with it.
  copy.save(writer, "", pugi::format_raw | pugi::format_write_bom, pugi::encoding_utf8);
  return ReplaceFileDurably(path, text.data(), text.size());
}

}  // namespace pugixml_peer

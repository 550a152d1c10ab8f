// A scan of a settings document's text for what the line and JSON forms cannot carry.
#include "ReplaceLosses.h"

#include <algorithm>
#include <cstring>

namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

class LossScanner {
 public:
  LossScanner(const std::string& text, const SettingsInput& input) : m_text(text), m_input(input) {}

  std::vector<std::string> Scan() {
    SkipProlog();
    while (m_pos < m_text.size()) {
      const size_t lt = m_text.find('<', m_pos);
      const size_t end = lt == std::string::npos ? m_text.size() : lt;
      if (m_depth >= 1 && m_depth <= 2 &&
          m_text.find_first_not_of(" \t\r\n", m_pos) < end)  // between modules or items
        Lose("text outside items");
      if (lt == std::string::npos) break;
      m_pos = lt;
      if (Starts("<!--")) {
        Lose("a comment");
        SkipPast("-->");
      } else if (Starts("<![CDATA[")) {
        Lose("a CDATA section");
        SkipPast("]]>");
      } else if (Starts("<?")) {
        Lose("a processing instruction");
        SkipPast("?>");
      } else if (Starts("</")) {
        SkipPast(">");
        if (--m_depth == 1) EndModule();
        if (m_depth == 0) break;  // the root's end
      } else {
        StartTag();
        if (m_depth == 0) break;  // an empty root
      }
    }
    return m_losses;
  }

 private:
  // Past the declaration, comments, processing instructions and document type before the root.
  void SkipProlog() {
    for (;;) {
      m_pos = m_text.find('<', m_pos);
      if (m_pos == std::string::npos || (!Starts("<?") && !Starts("<!"))) break;
      if (Starts("<?")) {
        SkipPast("?>");
      } else if (Starts("<!--")) {
        SkipPast("-->");
      } else {  // a document type, with an internal subset in brackets
        int brackets = 0;
        for (; m_pos < m_text.size(); ++m_pos) {
          const char c = m_text[m_pos];
          if (c == '[') ++brackets;
          if (c == ']') --brackets;
          if (c == '>' && brackets == 0) break;
        }
        ++m_pos;
      }
    }
    if (m_pos == std::string::npos) m_pos = m_text.size();
  }

  void StartTag() {
    const size_t nameEnd = m_text.find_first_of(" \t\r\n/>", m_pos + 1);
    const std::string name = m_text.substr(m_pos + 1, nameEnd - m_pos - 1);
    // To the tag's ">", past quoted attribute values that may hold one.
    bool bAttributes = false;
    char quote = 0;
    m_pos = nameEnd;
    for (; m_pos < m_text.size(); ++m_pos) {
      const char c = m_text[m_pos];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      } else if (!std::strchr(" \t\r\n/", c)) {
        bAttributes = true;
      }
    }
    const bool bEmpty = m_text[m_pos - 1] == '/';
    ++m_pos;
    if (m_depth == 1) {
      StartModule(name);
    } else if (m_depth == 2) {
      if (std::find(m_items.begin(), m_items.end(), name) != m_items.end())
        Lose("a second item " + Quoted(name));
      m_item = name;
      m_items.push_back(name);
    } else if (m_depth >= 3) {
      Lose("an element");
    }
    ++m_depth;
    if (bAttributes && (m_depth == 2 || m_depth == 3)) Lose("an attribute");
    if (bEmpty && --m_depth == 1) EndModule();
  }

  void StartModule(const std::string& name) {
    m_bRepeated = std::find(m_modules.begin(), m_modules.end(), name) != m_modules.end();
    if (m_bRepeated) Lose("a second module " + Quoted(name));
    m_modules.push_back(name);
    m_module = name;
    m_items.clear();
  }

  void EndModule() {
    if (m_bRepeated || !m_items.empty() || Listed(m_module)) return;  // a repeat is told
    Lose("the empty module " + Quoted(m_module));
  }

  bool Listed(const std::string& module) const {
    if (std::find(m_input.modules.begin(), m_input.modules.end(), module) != m_input.modules.end())
      return true;
    return std::any_of(m_input.settings.begin(), m_input.settings.end(),
                       [&](const Setting& setting) { return setting.module == module; });
  }

  // What goes, with where it stands: in the root, a module or an item.
  void Lose(const std::string& what) {
    std::string loss = what;
    if (m_depth == 2) loss += " in module " + Quoted(m_module);
    if (m_depth >= 3) loss += " in item " + Quoted(m_item) + " of module " + Quoted(m_module);
    if (std::find(m_losses.begin(), m_losses.end(), loss) == m_losses.end())
      m_losses.push_back(loss);
  }

  bool Starts(const char* prefix) const {
    return m_text.compare(m_pos, std::strlen(prefix), prefix) == 0;
  }
  void SkipPast(const char* end) {
    const size_t at = m_text.find(end, m_pos);
    m_pos = at == std::string::npos ? m_text.size() : at + std::strlen(end);
  }

  const std::string& m_text;
  const SettingsInput& m_input;
  size_t m_pos = 0;
  int m_depth = 0;  // 0 before the root, 1 in the root, 2 in a module, 3 in an item
  std::string m_module;
  std::string m_item;
  std::vector<std::string> m_modules;
  std::vector<std::string> m_items;  // of the current module
  bool m_bRepeated = false;          // the current module's name came before
  std::vector<std::string> m_losses;
};

}  // namespace

std::vector<std::string> ReplaceLosses(const std::string& text, const SettingsInput& input) {
  return LossScanner(text, input).Scan();
}

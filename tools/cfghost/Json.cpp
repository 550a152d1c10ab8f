// Writing and reading cfghost's JSON.
#include "Json.h"

#include <cstdio>

namespace {

// UTF-8 of one code point.
void AppendUtf8(std::string& out, unsigned long code) {
  // Each branch above 0x7F puts the top bits in a lead byte that tells the length, and six bits in
  // each byte after it: U+00E9 gives C3 A9 and U+20AC gives E2 82 AC. The code must be no
  // surrogate and at most 0x10FFFF, which Escape sees to.
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A reader of the one shape cfghost takes; each step is false with the reason set.
class JsonReader {
 public:
  // Keeps a reference, so the text must outlive the reader.
  explicit JsonReader(const std::string& text) : m_text(text) {}

  // The offset is where reading stopped, which may be just past the offending character. After a
  // failure input still holds whatever was read before it.
  bool Read(SettingsInput& input, std::string& error) {
    if (Modules(input)) {
      SkipSpace();
      if (AtEnd()) return true;
      Fail("text after the object");
    }
    error = m_error + m_where + " at offset " + std::to_string(m_pos);
    return false;
  }

 private:
  // Object runs inside Object: the outer member takes a module, the inner one an item. The module
  // name is stored before its items are read, so an empty module is recorded too and a repeated
  // one is listed twice.
  bool Modules(SettingsInput& input) {
    return Object([&](const std::string& module) {
      input.modules.push_back(module);
      const std::string where = " in module " + JsonString(module);
      m_where = where;
      const bool bRead = Object([&](const std::string& item) {
        m_where = where + ", item " + JsonString(item);
        std::string value;
        if (!Value(value)) return false;
        input.settings.push_back(Setting{module, item, value});
        // Back to the module alone, so that a missing comma after this item is not reported as
        // part of the item.
        m_where = where;
        return true;
      });
      // Cleared only on success: after a failure Read still needs the place for its message.
      if (bRead) m_where.clear();
      return bRead;
    });
  }

  // A string as its text; a number, true and false as they are written.
  bool Value(std::string& out) {
    // String appends to out, so out must come in empty.
    if (!AtEnd() && m_text[m_pos] == '"') return String(out);
    // A number that breaks off, as in "1.", has already set its reason, and Fail keeps the first
    // one, so the messages further down do not replace it.
    if (Literal("true", out) || Literal("false", out) || Number(out)) return true;
    if (m_text.compare(m_pos, 4, "null") == 0)
      return Fail("null is no value (write \"\" for an empty one)");
    if (!AtEnd() && (m_text[m_pos] == '{' || m_text[m_pos] == '['))
      return Fail("an object or array is no value");
    return Fail("a string, number, true or false expected");
  }

  // What follows the word is not looked at here: "truex" is taken as true and then refused by
  // Object, which wants a comma or a brace.
  bool Literal(const char* word, std::string& out) {
    const size_t length = std::char_traits<char>::length(word);
    if (m_text.compare(m_pos, length, word) != 0) return false;
    out = word;
    m_pos += length;
    return true;
  }

  // -? (0 | [1-9][0-9]*) (.[0-9]+)? ([eE][+-]?[0-9]+)?, false with nothing taken otherwise.
  bool Number(std::string& out) {
    const size_t start = m_pos;
    Take('-');
    // A leading zero stands alone, so "012" yields 0 and Object then stops at the 1. For a lone
    // "-" the position goes back, so that Value can look at the same character again.
    if (!Take('0') && !Digits()) {
      m_pos = start;
      return false;
    }
    if (Take('.') && !Digits()) return Fail("a digit expected after \".\"");
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (!Digits()) return Fail("a digit expected in the exponent");
    }
    out = m_text.substr(start, m_pos - start);
    return true;
  }

  bool Digits() {
    const size_t start = m_pos;
    while (!AtEnd() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') ++m_pos;
    return m_pos > start;
  }

  // { "name" : <member> , ... }, with member reading the value after each name.
  template <typename Member>
  bool Object(Member member) {
    SkipSpace();
    if (!Take('{')) return Fail("an object expected");
    SkipSpace();
    // Only an empty object may close here; after a comma the loop wants another name, so {"a":1,}
    // is refused.
    if (Take('}')) return true;
    for (;;) {
      std::string name;
      SkipSpace();
      if (!String(name)) return false;
      SkipSpace();
      if (!Take(':')) return Fail("\":\" expected");
      SkipSpace();
      if (!member(name)) return false;
      SkipSpace();
      if (Take('}')) return true;
      if (!Take(',')) return Fail("\",\" or \"}\" expected");
    }
  }

  bool String(std::string& out) {
    if (!Take('"')) return Fail("a string expected");
    for (;;) {
      if (AtEnd()) return Fail("the string does not end");
      // Unsigned, so that UTF-8 bytes from 0x80 up do not count as below 0x20 where char is
      // signed.
      const unsigned char c = static_cast<unsigned char>(m_text[m_pos++]);
      if (c == '"') return true;
      if (c < 0x20) return Fail("a control character in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
      } else if (!Escape(out)) {
        return false;
      }
    }
  }

  bool Escape(std::string& out) {
    if (AtEnd()) return Fail("the string does not end");
    const char c = m_text[m_pos++];
    // Two lists in step: the letter at an index in simple stands for the character at that index
    // in meant.
    const char* const simple = "\"\\/bfnrt";
    const char* const meant = "\"\\/\b\f\n\r\t";
    for (int i = 0; simple[i] != '\0'; ++i) {
      if (c == simple[i]) {
        out += meant[i];
        return true;
      }
    }
    if (c != 'u') return Fail("an unknown escape");
    unsigned long code = 0;
    if (!Hex4(code)) return false;
    if (code >= 0xD800 && code < 0xDC00) {  // a high surrogate, whose low one must follow
      unsigned long low = 0;
      if (!Take('\\') || !Take('u') || !Hex4(low) || low < 0xDC00 || low >= 0xE000)
        return Fail("a lone surrogate");
      // Each half brings ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else if (code >= 0xDC00 && code < 0xE000) {
      return Fail("a lone surrogate");
    }
    AppendUtf8(out, code);
    return true;
  }

  // Shifts the digits into the code it is given, so the caller must start it at 0.
  bool Hex4(unsigned long& code) {
    if (m_pos + 4 > m_text.size()) return Fail("\\u needs four hex digits");
    for (int i = 0; i < 4; ++i) {
      const char c = m_text[m_pos++];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return Fail("\\u needs four hex digits");
      code = code * 16 + static_cast<unsigned long>(digit);
    }
    return true;
  }

  void SkipSpace() {
    while (!AtEnd() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\n' ||
                        m_text[m_pos] == '\r'))
      ++m_pos;
  }
  bool Take(char c) {
    if (AtEnd() || m_text[m_pos] != c) return false;
    ++m_pos;
    return true;
  }
  bool AtEnd() const { return m_pos == m_text.size(); }
  // Returns false so that callers can return it directly; the first reason stays, being the
  // nearest to the cause.
  bool Fail(const char* reason) {
    if (m_error.empty()) m_error = reason;
    return false;
  }

  const std::string& m_text;
  size_t m_pos = 0;
  std::string m_error;
  std::string m_where;  // the module and item being read, for the error
};

}  // namespace

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': json += "\\\""; break;
      case '\\': json += "\\\\"; break;
      case '\n': json += "\\n"; break;
      case '\r': json += "\\r"; break;
      case '\t': json += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          json += escape;
        } else {
          json += c;
        }
    }
  }
  return json + "\"";
}

std::string JsonNames(const std::vector<Module>& modules) {
  std::string json = "[";
  // A size above 1 means that something follows the opening bracket, so a comma goes before each
  // name but the first.
  for (const Module& module : modules)
    json += (json.size() > 1 ? "," : "") + JsonString(module.name);
  return json + "]";
}

std::string JsonItems(const Module& module) {
  std::string json = "{";
  for (const auto& item : module.items)
    json += (json.size() > 1 ? "," : "") + JsonString(item.first) + ':' + JsonString(item.second);
  return json + "}";
}

std::string JsonModules(const std::vector<Module>& modules) {
  std::string json = "{";
  for (const Module& module : modules)
    json += (json.size() > 1 ? "," : "") + JsonString(module.name) + ':' + JsonItems(module);
  return json + "}";
}

bool ParseJsonSettings(const std::string& text, SettingsInput& input, std::string& error) {
  // Starts afresh, so that nothing from an earlier read stays in input.
  input = SettingsInput();
  return JsonReader(text).Read(input, error);
}

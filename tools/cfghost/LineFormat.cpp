// Escaping settings into records and back.
#include "LineFormat.h"

namespace {

// Runs in step with kEscapeLetters: the character at an index here is written as a backslash and
// the letter at that index there.
const char kEscaped[] = "\\\n\r\t";
const char kEscapeLetters[] = "\\nrt";

}  // namespace

std::string EscapeValue(const std::string& value) {
  std::string text;
  for (const char c : value) {
    // The length 4 leaves out the array's closing zero, so a NUL in the value is copied and not
    // escaped.
    const char* escaped = std::char_traits<char>::find(kEscaped, 4, c);
    if (escaped == nullptr) {
      text += c;
    } else {
      text += '\\';
      text += kEscapeLetters[escaped - kEscaped];
    }
  }
  return text;
}

bool UnescapeValue(const std::string& text, std::string& value) {
  value.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      value += text[i];
      continue;
    }
    // A backslash at the very end has no letter after it and is refused like an unknown one; value
    // then holds what was decoded so far.
    const char* letter = i + 1 < text.size()
                             ? std::char_traits<char>::find(kEscapeLetters, 4, text[i + 1])
                             : nullptr;
    if (letter == nullptr) return false;
    value += kEscaped[letter - kEscapeLetters];
    ++i;
  }
  return true;
}

std::string SettingRecord(const Setting& setting, bool bEscaped) {
  std::string key;
  // Module a.b with item c.d gives a\.b.c.d: only the module's dots are marked, as ParseKey splits
  // at the first bare one.
  for (const char c : setting.module) {
    if (c == '.') key += '\\';
    key += c;
  }
  return key + '.' + setting.item + '=' + (bEscaped ? EscapeValue(setting.value) : setting.value);
}

bool ParseKey(const std::string& key, std::string& module, std::string& item) {
  module.clear();
  size_t i = 0;
  for (; i < key.size() && key[i] != '.'; ++i) {
    if (key[i] == '\\' && i + 1 < key.size() && key[i + 1] == '.') ++i;
    module += key[i];
  }
  // A dot at the end still splits: "M." gives an empty item.
  if (i == key.size()) return false;
  item = key.substr(i + 1);
  return true;
}

bool ParseSettingRecord(const std::string& record, bool bEscaped, Setting& setting,
                        std::string& error) {
  // The first "=" ends the key, so later ones belong to the value: M.a=b=c has the value b=c.
  const size_t equals = record.find('=');
  if (equals == std::string::npos) {
    error = "no \"=\" after MODULE.ITEM";
    return false;
  }
  setting = Setting();
  if (!ParseKey(record.substr(0, equals), setting.module, setting.item)) {
    error = "no \".\" between MODULE and ITEM";
    return false;
  }
  const std::string text = record.substr(equals + 1);
  if (!bEscaped) {
    setting.value = text;
  } else if (!UnescapeValue(text, setting.value)) {
    error = "a backslash in the value starts none of \\\\, \\n, \\r, \\t";
    return false;
  }
  return true;
}

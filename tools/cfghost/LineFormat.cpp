// Escaping settings into records and back.
#include "LineFormat.h"

namespace {

const char kEscaped[] = "\\\n\r\t";
const char kEscapeLetters[] = "\\nrt";

}  // namespace

std::string EscapeValue(const std::string& value) {
  std::string text;
  for (const char c : value) {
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
  for (const char c : setting.module) {
    if (c == '.') key += '\\';
    key += c;
  }
  return key + '.' + setting.item + '=' + (bEscaped ? EscapeValue(setting.value) : setting.value);
}

bool ParseSettingRecord(const std::string& record, bool bEscaped, Setting& setting,
                        std::string& error) {
  const size_t equals = record.find('=');
  if (equals == std::string::npos) {
    error = "no \"=\" after MODULE.ITEM";
    return false;
  }
  setting = Setting();
  size_t i = 0;
  for (; i < equals && record[i] != '.'; ++i) {
    if (record[i] == '\\' && i + 1 < equals && record[i + 1] == '.') ++i;
    setting.module += record[i];
  }
  if (i == equals) {
    error = "no \".\" between MODULE and ITEM";
    return false;
  }
  setting.item = record.substr(i + 1, equals - i - 1);
  const std::string text = record.substr(equals + 1);
  if (!bEscaped) {
    setting.value = text;
  } else if (!UnescapeValue(text, setting.value)) {
    error = "a backslash in the value starts none of \\\\, \\n, \\r, \\t";
    return false;
  }
  return true;
}

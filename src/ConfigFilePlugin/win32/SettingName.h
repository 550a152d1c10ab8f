// A module or item name as the settings documents hold it.
#ifndef CONFIGFILEPLUGIN_SETTINGNAME_H
#define CONFIGFILEPLUGIN_SETTINGNAME_H

#include <cstddef>
#include <string_view>

#include "WideChar.h"
#include "win32/SettingsFormat.h"

namespace cfp {

// The UTF-8 form of a name from the interface, zero-terminated, held without allocating.
class SettingName {
 public:
  SettingName() : m_size(0) { m_text[0] = '\0'; }

  // False, leaving the name empty, when the name is null or empty, holds an unpaired surrogate
  // (which has no UTF-8 form), is longer than kMaxNameBytes in UTF-8, or is no XML name: it
  // goes into a document as an element name.
  bool Assign(const WideChar* name);

  const char* c_str() const { return m_text; }
  std::string_view view() const { return std::string_view(m_text, m_size); }
  bool empty() const { return m_size == 0; }

 private:
  char m_text[kMaxNameBytes + 1];
  size_t m_size;
};

}  // namespace cfp

#endif

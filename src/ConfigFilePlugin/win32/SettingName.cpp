// Names from the interface, converted and checked.
#include "win32/SettingName.h"

#include <string>

#include "os/Os.h"
#include "win32/UnpairedSurrogate.h"
#include "xml/XmlName.h"

namespace cfp {

bool SettingName::Assign(const WideChar* name) {
  const size_t units = name == nullptr ? 0 : std::char_traits<WideChar>::length(name);
  size_t size = 0;
  const bool bConverted = units != 0 && !HasUnpairedSurrogate(name, units) &&
                          os::Utf16ToUtf8(name, units, m_text, kMaxNameBytes, size);
  m_size = bConverted && xml::ScanName(m_text, m_text + size) == size ? size : 0;
  m_text[m_size] = '\0';
  return m_size != 0;
}

}  // namespace cfp

// Names from the interface, converted and checked.
#include "win32/SettingName.h"

#include <string>

#include "os/Os.h"
#include "win32/UnpairedSurrogate.h"
#include "xml/XmlName.h"

namespace cfp {

bool SettingName::Assign(const WideChar* name) {
  // An ASCII name, the usual one, is its own UTF-8: copied and checked as it is scanned.
  size_t size = 0;
  bool bName = name != nullptr && xml::IsAsciiNameStart(name[0]);
  while (name != nullptr && size < kMaxNameBytes && name[size] != 0 && name[size] < 0x80) {
    bName = bName && xml::IsAsciiNameChar(name[size]);
    m_text[size] = static_cast<char>(name[size]);
    ++size;
  }
  if (name == nullptr || name[size] != 0) {
    const size_t units = name == nullptr ? 0 : std::char_traits<WideChar>::length(name);
    const bool bConverted = units != 0 && !HasUnpairedSurrogate(name, units) &&
                            os::Utf16ToUtf8(name, units, m_text, kMaxNameBytes, size);
    if (!bConverted) size = 0;
    m_text[size] = '\0';
    bName = size != 0 && xml::NameLength(m_text) == size;
  }
  m_size = bName ? size : 0;
  m_text[m_size] = '\0';
  return m_size != 0;
}

}  // namespace cfp

// The exact bytes of settings files as the tests expect them, written out here and not taken
// from the library, so that a change of the library's bytes shows.
#ifndef CFP_TESTS_SETTINGSBYTES_H
#define CFP_TESTS_SETTINGSBYTES_H

#include <string>

// The 64 bytes of a new settings file.
inline const std::string kDefaultFileBytes =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<vexadoc>\r\n</vexadoc>";

// A settings file like the default one with body between the root's start tag line and its
// end tag.
inline std::string SettingsFile(const std::string& body) {
  return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<vexadoc>\r\n" + body +
         "</vexadoc>";
}

#endif

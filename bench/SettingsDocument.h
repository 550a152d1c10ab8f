// Settings documents of a chosen size, written as the service writes them.
#ifndef CONFIGFILEPLUGIN_BENCH_SETTINGSDOCUMENT_H
#define CONFIGFILEPLUGIN_BENCH_SETTINGSDOCUMENT_H

#include <cstddef>
#include <string>

struct SettingsDocument {
  std::string text;
  // The last item of the last module: the longest search for a setting.
  std::string lastModule;
  std::string lastItem;
};

// A new settings file (byte order mark, declaration, root) filled with modules of short items,
// CR LF after every element, until the text holds at least minBytes.
SettingsDocument MakeSettingsDocument(size_t minBytes);

#endif

// Synthetic settings documents of the shape the service writes: the UTF-8 byte order mark, the
// declaration, CR LF after every element, modules of items whose values take 16 to 40 bytes in
// the file, every eighth of them with "&lt;" or "&amp;".
#ifndef CONFIGFILEPLUGIN_BENCH_SETTINGSDOCUMENT_H
#define CONFIGFILEPLUGIN_BENCH_SETTINGSDOCUMENT_H

#include <cstddef>
#include <string>

struct SettingsDocument {
  std::string label;  // names the document in benchmark names: "4KiB", "100000items", ...
  std::string text;
  size_t modules = 0;
  size_t itemsPerModule = 0;
  // The setting that reads look up: the middle item of the middle module, which holds an
  // entity; value is its text decoded, in UTF-8.
  std::string module;
  std::string item;
  std::string value;
  // The setting that writes change (the module's first item) and the one that removals take
  // (its last), so that neither disturbs the read setting.
  std::string writeItem;
  std::string removeItem;
};

// modules × itemsPerModule items; the values are the same on every run.
SettingsDocument MakeSettingsDocument(std::string label, size_t modules, size_t itemsPerModule);
// As many modules of 16 items as make the text about minBytes long.
SettingsDocument MakeSettingsDocumentOfSize(std::string label, size_t minBytes);

#endif

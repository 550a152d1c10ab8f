// tinyxml2 doing the service's jobs on a settings document. tinyxml2 drops the white space
// between elements, so its writes serialise the document compactly.
#ifndef CONFIGFILEPLUGIN_BENCH_TINYXML2PEER_H
#define CONFIGFILEPLUGIN_BENCH_TINYXML2PEER_H

#include <cstdint>
#include <string>

#include <tinyxml2.h>

#include "SettingsDocument.h"
#include "WideChar.h"

namespace tinyxml2_peer {

// XMLDocument::Parse of the whole text; doc keeps entities to decode and white space.
bool Load(tinyxml2::XMLDocument& doc, const std::string& text);
// Finds the root, the module and the item and copies the decoded text into buffer as
// CopyWideValue does.
uint32_t Read(const tinyxml2::XMLDocument& doc, const SettingsDocument& settings, WideChar* buffer,
              uint32_t size);
// A write as the service makes one: a deep copy of stored, the write item's text set, the
// copy printed and replaced durably at path.
bool Write(const tinyxml2::XMLDocument& stored, const SettingsDocument& settings, const char* value,
           const std::string& path);

}  // namespace tinyxml2_peer

#endif

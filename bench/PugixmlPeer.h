// pugixml doing the service's jobs on a settings document.
#ifndef CONFIGFILEPLUGIN_BENCH_PUGIXMLPEER_H
#define CONFIGFILEPLUGIN_BENCH_PUGIXMLPEER_H

#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "SettingsDocument.h"
#include "WideChar.h"

namespace pugixml_peer {

// pugixml takes its memory from malloc unless told otherwise; through operator new, the heap
// counter sees it as it sees everyone else's. Call before any document is made.
void AllocateThroughOperatorNew();

// load_buffer with the default options, as loads and reads are measured.
bool Load(pugi::xml_document& doc, const std::string& text);
// Keeps the declaration, the white space between elements and the CRs, so that a write
// serialises the file as it was, with one value changed.
bool LoadFaithfully(pugi::xml_document& doc, const std::string& text);
// Finds the root, the module and the item and copies the decoded text into buffer as
// CopyWideValue does.
uint32_t Read(const pugi::xml_document& doc, const SettingsDocument& settings, WideChar* buffer,
              uint32_t size);
// A write as the service makes one: a copy of stored, the write item's text set, the copy
// serialised with the byte order mark and replaced durably at path.
bool Write(const pugi::xml_document& stored, const SettingsDocument& settings, const char* value,
           const std::string& path);

}  // namespace pugixml_peer

#endif

// One settings document as every benchmark of it needs it: its text, its file (the user file
// of the shared service while the document's benchmarks run), and the peers' parsed copies.
#ifndef CONFIGFILEPLUGIN_BENCH_BENCHDOCUMENT_H
#define CONFIGFILEPLUGIN_BENCH_BENCHDOCUMENT_H

#include <string>

#include <tinyxml2.h>
#include <pugixml.hpp>

#include "SettingsDocument.h"
#include "WideChar.h"

struct BenchDocument {
  // Writes the document's file into folderPath (which exists), durably, so that no later flush
  // pays for it, and parses it with the peers.
  BenchDocument(SettingsDocument document, const std::string& folderPath);

  // A name for files and benchmarks of this document: "<what>/<label>".
  std::string Name(const std::string& what) const { return what + "/" + settings.label; }

  SettingsDocument settings;
  WideString module, item, writeItem, removeItem;  // the names as the interface takes them
  WideString value;                                // the read setting's value, decoded
  std::string file;                                // documents/<label>.xml
  std::string folder;                              // where the peers and the limit write
  pugi::xml_document pugixml;                      // loaded as load and reads measure it
  pugi::xml_document pugixmlFaithful;              // loaded as writes need it
  tinyxml2::XMLDocument tinyxml2;
};

#endif

/*
 * Turns one settings document into wide names, a file on disk and three parsed copies, all made
 * from the same settings.text.
 */
#include "BenchDocument.h"

#include <stdexcept>
#include <utility>

#include "DurableFile.h"
#include "HostPlatform.h"
#include "PugixmlPeer.h"
#include "Tinyxml2Peer.h"

// The other initialisers read settings, since document is already moved from; this relies on
// settings being declared first. folderPath must end in a slash: "out/" with label "a" gives
// "out/a.xml".
BenchDocument::BenchDocument(SettingsDocument document, const std::string& folderPath)
    : settings(std::move(document)),
      module(host::Utf8ToWide(settings.module)),
      item(host::Utf8ToWide(settings.item)),
      writeItem(host::Utf8ToWide(settings.writeItem)),
      removeItem(host::Utf8ToWide(settings.removeItem)),
      value(host::Utf8ToWide(settings.value)),
      file(folderPath + settings.label + ".xml"),
      folder(folderPath) {
  if (!ReplaceFileDurably(file, settings.text.data(), settings.text.size()) ||
      !pugixml_peer::Load(pugixml, settings.text) ||
      !pugixml_peer::LoadFaithfully(pugixmlFaithful, settings.text) ||
      !tinyxml2_peer::Load(tinyxml2, settings.text)) {
    throw std::runtime_error("the document " + settings.label + " cannot be written or parsed");
  }
}

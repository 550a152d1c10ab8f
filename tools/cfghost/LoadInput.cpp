// Reading load's input.
#include "LoadInput.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "Json.h"
#include "LineFormat.h"
#include "SettingsFileCheck.h"

namespace fs = std::filesystem;

namespace {

// Reads the stream to its end, but no more than the cap.
bool ReadCapped(std::istream& in, std::string& text, std::string& reason) {
  char chunk[65536];
  // The last read usually falls short and sets the fail state, yet gcount still tells of bytes to
  // keep. The cap is checked after each chunk, so the text never grows more than one chunk beyond
  // it.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxInputBytes) {
      reason = TooLargeProblem();
      return false;
    }
  }
  // The end of the input sets the fail state too; only bad means that reading went wrong.
  return !in.bad();
}

// False with the system's reason.
bool ReadAll(const std::string& path, std::string& text, std::string& reason) {
  reason = "the read failed";
  if (path == "-") return ReadCapped(std::cin, text, reason);
  // Cleared so that an error left by an earlier call is not reported for this file.
  errno = 0;
  std::ifstream in(fs::u8path(path), std::ios::binary);
  if (in.is_open() && ReadCapped(in, text, reason)) return true;
  // Text over the cap keeps the reason that ReadCapped gave.
  if (errno != 0 && text.size() <= kMaxInputBytes) reason = std::strerror(errno);
  return false;
}

// Records end in the separator; the last one may lack it. Lines drop a CR before their LF and
// skip when empty.
bool ReadRecords(const std::string& text, char separator, std::vector<Setting>& settings,
                 std::string& error) {
  const bool bLines = separator == '\n';
  size_t number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    std::string record = text.substr(start, end - start);
    // With no separator left this lands past the size and ends the loop; a separator at the very
    // end starts no extra record.
    start = end + 1;
    // Counted before empty lines are skipped, so that the number in an error matches the line in
    // the input.
    ++number;
    // SettingRecord writes a value's own CR as an escape, so a raw one here belongs to the line
    // end.
    if (bLines && !record.empty() && record.back() == '\r') record.pop_back();
    if (bLines && record.empty()) continue;
    Setting setting;
    std::string reason;
    if (!ParseSettingRecord(record, bLines, setting, reason)) {
      error = (bLines ? "line " : "record ") + std::to_string(number) + ": " + reason;
      return false;
    }
    settings.push_back(std::move(setting));
  }
  return true;
}

bool ReadXml(std::string&& text, LoadInput& input, std::string& error) {
  if (!input.doc.SetDoc(std::move(text))) {
    error = "no XML document: " + input.doc.GetError();
    return false;
  }
  std::vector<Module> modules;
  if (!ReadModules(input.doc, modules)) {
    error = "no settings document: its root element is not <vexadoc>";
    return false;
  }
  // Names are kept apart from the settings, since a module without items has no setting to name
  // it.
  for (const Module& module : modules) input.content.modules.push_back(module.name);
  input.content.settings = AllSettings(modules);
  return true;
}

}  // namespace

// Lines and Records add to the settings already in input, so it should come in fresh. After a
// failure it may hold what was read before the error.
bool ReadLoadInput(const std::string& path, InputForm form, LoadInput& input, std::string& error) {
  const std::string name = path == "-" ? "standard input" : path;
  std::string text;
  std::string reason;
  if (!ReadAll(path, text, reason)) {
    error = "cannot read " + name + ": " + reason;
    return false;
  }
  bool bRead = false;
  switch (form) {
    case InputForm::Lines: bRead = ReadRecords(text, '\n', input.content.settings, reason); break;
    case InputForm::Records: bRead = ReadRecords(text, '\0', input.content.settings, reason); break;
    case InputForm::Json: bRead = ParseJsonSettings(text, input.content, reason); break;
    case InputForm::Xml: bRead = ReadXml(std::move(text), input, reason); break;
  }
  if (!bRead) error = name + ": " + reason;
  return bRead;
}

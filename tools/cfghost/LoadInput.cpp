// Reading load's input.
#include "LoadInput.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "Json.h"
#include "LineFormat.h"

namespace fs = std::filesystem;

namespace {

// False with the system's reason.
bool ReadAll(const std::string& path, std::string& text, std::string& reason) {
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    reason = "the read failed";
    return !std::cin.bad();
  }
  errno = 0;
  std::ifstream in(fs::u8path(path), std::ios::binary);
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  reason = errno != 0 ? std::strerror(errno) : "the read failed";
  return in.is_open() && !in.bad();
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
    start = end + 1;
    ++number;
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
  input.settings = AllSettings(modules);
  return true;
}

}  // namespace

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
    case InputForm::Lines: bRead = ReadRecords(text, '\n', input.settings, reason); break;
    case InputForm::Records: bRead = ReadRecords(text, '\0', input.settings, reason); break;
    case InputForm::Json: bRead = ParseJsonSettings(text, input.settings, reason); break;
    case InputForm::Xml: bRead = ReadXml(std::move(text), input, reason); break;
  }
  if (!bRead) error = name + ": " + reason;
  return bRead;
}

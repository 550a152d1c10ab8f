// Checking a settings file the way the service loads it, without letting the service near it.
#include "SettingsFileCheck.h"

#include <chrono>
#include <thread>

#include "HostPlatform.h"
#include "MarkupSTL.h"
#include "Setting.h"

namespace {

const char kAtOffset[] = " at offset ";

}  // namespace

std::string WithLineAndColumn(const std::string& error, const std::string& text) {
  const size_t at = error.rfind(kAtOffset);
  if (at == std::string::npos) return error;
  const size_t offset = std::stoul(error.substr(at + sizeof kAtOffset - 1));
  size_t line = 1;
  size_t column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {  // not a continuation
      ++column;
    }
  }
  return error.substr(0, at) + " at line " + std::to_string(line) + ", column " +
         std::to_string(column);
}

std::string TooLargeProblem() {
  return "it is larger than " + std::to_string(kMaxInputBytes >> 20) + " MiB";
}

namespace {

FileState CheckBytes(const std::string& bytes, std::string& problem) {
  if (bytes.empty()) {
    problem = "it is empty";
    return FileState::DoesNotLoad;
  }
  // A file in UTF-16 (a byte order mark FF FE or FE FF) is the service's to convert and check.
  if (bytes.size() >= 2 &&
      ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
    return FileState::Loads;
  CMarkupSTL doc;
  if (!doc.SetDoc(std::string(bytes))) {  // a copy: the error's offset is told from the bytes
    problem = WithLineAndColumn(doc.GetError(), bytes);
    return FileState::DoesNotLoad;
  }
  doc.FindElem(nullptr);
  if (doc.GetTagName() != kRootElement) {
    problem = "its root element is <" + doc.GetTagName() + ">, not <" + kRootElement + ">";
    return FileState::DoesNotLoad;
  }
  return FileState::Loads;
}

// Another process may be writing the file in place (where its folder may not be written): a
// file that does not load is read again until two reads a moment apart find the same bytes, for
// at most as long as the service waits for a writer's lock.
const auto kSettleWait = std::chrono::milliseconds(20);
const auto kSettleBound = std::chrono::seconds(5);

}  // namespace

FileState CheckSettingsFile(const std::filesystem::path& path, std::string& problem) {
  const auto deadline = std::chrono::steady_clock::now() + kSettleBound;
  std::string previous;
  for (bool first = true;; first = false) {
    std::string bytes;
    switch (host::ReadRegularFile(path, kMaxInputBytes, bytes, problem)) {
      case host::FileRead::Missing: return FileState::Missing;
      case host::FileRead::Refused: return FileState::DoesNotLoad;
      case host::FileRead::TooLarge: problem = TooLargeProblem(); return FileState::DoesNotLoad;
      case host::FileRead::Done: break;
    }
    const FileState state = CheckBytes(bytes, problem);
    if (state == FileState::Loads || (!first && bytes == previous) ||
        std::chrono::steady_clock::now() >= deadline)
      return state;
    previous.swap(bytes);
    std::this_thread::sleep_for(kSettleWait);
  }
}

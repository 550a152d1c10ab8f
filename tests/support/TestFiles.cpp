// File helpers for tests.
#include "support/TestFiles.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "HostPlatform.h"
#include "os/Os.h"

using namespace cfp;

// Gives tests exact bytes in and out, sorted folder listings, wide text for the interface, write
// permissions and a temporary folder that goes with its object. Failed preparation throws, so that
// a test does not run on the wrong files, while reading a missing file gives a marker text.
fs::path ExecutableFolder() {
  const fs::path executable = host::ExecutableFile();
  if (executable.empty()) throw std::runtime_error("executable path unknown");
  return executable.parent_path();
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // The directory iterator promises no order, so sorting makes listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The marker keeps a missing file apart from an empty one in comparisons.
  if (!in) return "<missing>";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

WideString ToWide(const fs::path& path) {
  const std::u16string text = path.u16string();
  // Copies unit by unit, so WideString need not use char16_t.
  return WideString(text.begin(), text.end());
}

WideString W(const std::string& utf8) {
  WideString wide;
  // Code page 65001 is UTF-8; the text ends at its first zero byte.
  os::MultiByteToUtf16(utf8.c_str(), 65001, wide);
  return wide;
}

void CopyRuntimeLibraries(const fs::path& folder) {
  std::istringstream names(CFP_RUNTIME_DLL_NAMES);
  for (std::string name; std::getline(names, name, ',');)
    fs::copy_file(ExecutableFolder() / name, folder / name, fs::copy_options::overwrite_existing);
}

// std::filesystem maps the owner write bit onto the read-only attribute on Windows.
void MakeReadOnly(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

bool IsReadOnly(const fs::path& path) {
  return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
}

TempFolder::TempFolder() {
  std::random_device rd;
  // Two random numbers keep the folders of overlapping runs apart.
  m_path = fs::temp_directory_path() / ("cfp-test-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(m_path);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The folder comes first, so that the walk can list it. Each subfolder then gets its permissions
  // in the loop body, before the iterator steps into it.
  fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (const auto& entry : fs::recursive_directory_iterator(m_path, ignored))
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(m_path, ignored);
}

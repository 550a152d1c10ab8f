// Running copies of cfghost for the end-to-end tests.
#include "HostRunner.h"

#include <regex>

#include "HostPlatform.h"

fs::path BuiltPluginPath() { return fs::absolute(fs::u8path(CFP_PLUGIN_PATH)); }

fs::path NotAPluginPath() { return fs::absolute(fs::u8path(CFP_NOT_A_PLUGIN_PATH)); }

fs::path PluginFileName() { return fs::path(WideString(host::kPluginFileName)); }

// m_app is built from m_temp, so m_temp must stay declared before it in the class: members are
// initialized in declaration order.
HostFolder::HostFolder(Library library) : m_app(m_temp.path() / "app") {
  const fs::path host = fs::absolute(fs::u8path(CFGHOST_PATH));
  fs::create_directories(m_app);
  m_host = m_app / host.filename();
  fs::copy_file(host, m_host);
  CopyRuntimeLibraries(m_app);
  if (library == Library::Beside) fs::copy_file(BuiltPluginPath(), m_app / PluginFileName());
}

HostRun HostFolder::Run(const std::vector<std::string>& arguments) const {
  return RunProgram(m_host, arguments, m_temp.path());
}

// Puts --file and its path ahead of the command. The arguments are taken by value, so the caller's
// list stays unchanged.
HostRun HostFolder::RunOn(const fs::path& file, std::vector<std::string> arguments) const {
  arguments.insert(arguments.begin(), {"--file", file.u8string()});
  return Run(arguments);
}

fs::path HostFolder::WriteBeside(const std::string& name, const std::string& bytes) const {
  const fs::path path = m_app.parent_path() / name;
  WriteBytes(path, bytes);
  return path;
}

std::string WithoutLineNumbers(const std::string& text) {
  // Matches only a number that follows "] " and two words without blanks: "] Open Os.cpp:120 done"
  // becomes "] Open Os.cpp:# done", while other numbers in the text stay.
  static const std::regex kLineNumber("(\\] \\S+ \\S+):[0-9]+ ");
  return std::regex_replace(text, kLineNumber, "$1:# ");
}

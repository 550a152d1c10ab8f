// Running copies of cfghost for the end-to-end tests.
#include "HostRunner.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "HostPlatform.h"

namespace {

// Standard error is a text stream: on Windows the C runtime writes "\n" as "\r\n", and reading
// it back as text undoes that. Standard output carries bytes and is read as bytes.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quoted(const std::string& text) {
  if (text.find_first_of("\"$`%") != std::string::npos || (!text.empty() && text.back() == '\\'))
    throw std::invalid_argument("cannot pass through the shell: " + text);
  return "\"" + text + "\"";
}

}  // namespace

fs::path BuiltPluginPath() { return fs::absolute(fs::u8path(CFP_PLUGIN_PATH)); }

fs::path NotAPluginPath() { return fs::absolute(fs::u8path(CFP_NOT_A_PLUGIN_PATH)); }

fs::path PluginFileName() { return fs::path(WideString(host::kPluginFileName)); }

HostFolder::HostFolder(Library library) : m_app(m_temp.path() / "app") {
  const fs::path host = fs::absolute(fs::u8path(CFGHOST_PATH));
  fs::create_directories(m_app);
  m_host = m_app / host.filename();
  fs::copy_file(host, m_host);
  CopyRuntimeLibraries(m_app);
  if (library == Library::Beside) fs::copy_file(BuiltPluginPath(), m_app / PluginFileName());
}

// The command begins with "cd . &&", harmless in both shells, because cmd.exe takes the first
// and the last quote away from a command that begins with a quote.
HostRun HostFolder::Run(const std::vector<std::string>& arguments) const {
  const fs::path out = m_temp.path() / "out.txt";
  const fs::path err = m_temp.path() / "err.txt";
  std::string command = "cd . && " + Quoted(m_host.u8string());
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  command += " > " + Quoted(out.u8string()) + " 2> " + Quoted(err.u8string());
  return {host::RunCommand(host::Utf8ToWide(command)), ReadBytes(out), ReadText(err)};
}

std::string WithoutLineNumbers(const std::string& text) {
  static const std::regex kLineNumber("(\\] \\S+ \\S+):[0-9]+ ");
  return std::regex_replace(text, kLineNumber, "$1:# ");
}

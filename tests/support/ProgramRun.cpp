// Running programs for the end-to-end tests.
#include "support/ProgramRun.h"

#include <atomic>
#include <fstream>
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

// The command begins with "cd . &&", harmless in both shells, because cmd.exe takes the first
// and the last quote away from a command that begins with a quote.
HostRun RunProgram(const fs::path& program, const std::vector<std::string>& arguments,
                   const fs::path& outputFolder) {
  static std::atomic<int> runs{0};
  const std::string run = std::to_string(++runs);
  const fs::path out = outputFolder / ("out-" + run + ".txt");
  const fs::path err = outputFolder / ("err-" + run + ".txt");
  std::string command = "cd . && " + Quoted(program.u8string());
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  command += " > " + Quoted(out.u8string()) + " 2> " + Quoted(err.u8string());
  HostRun result{host::RunCommand(host::Utf8ToWide(command)), ReadBytes(out), ReadText(err)};
  std::error_code ignored;
  fs::remove(out, ignored);
  fs::remove(err, ignored);
  return result;
}

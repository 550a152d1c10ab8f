// Runs copies of cfghost in fresh folders and captures what they print.
#ifndef CFP_TESTS_CFGHOST_HOSTRUNNER_H
#define CFP_TESTS_CFGHOST_HOSTRUNNER_H

#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/TestFiles.h"

// The built library and a library that is no plug-in, as absolute native paths.
fs::path BuiltPluginPath();
fs::path NotAPluginPath();
// The name under which a host looks for the library beside itself.
fs::path PluginFileName();

// A fresh folder "app" holding a copy of cfghost with the runtime DLLs it needs and, with the
// library, a copy of it: the service keeps its settings files beside the executable, so every
// test needs its own.
class HostFolder {
 public:
  enum class Library { Beside, None };
  explicit HostFolder(Library library = Library::Beside);

  const fs::path& App() const { return m_app; }
  fs::path SystemFile() const { return m_app / "SysSetting.xml"; }
  fs::path UserFile() const { return m_app / "userdata" / "UserSetting.xml"; }

  // Runs the copy with the UTF-8 arguments through the system's command shell. Arguments
  // must hold no shell-special characters ('"', '$', '`', '%') and not end in '\'.
  HostRun Run(const std::vector<std::string>& arguments) const;
  // The same on the settings file at file, through --file.
  HostRun RunOn(const fs::path& file, std::vector<std::string> arguments) const;
  // A file of those bytes beside the copy's folder, and its path.
  fs::path WriteBeside(const std::string& name, const std::string& bytes) const;

 private:
  TempFolder m_temp;
  fs::path m_app;
  fs::path m_host;
};

// The text of a log line with the source line number replaced by "#": the numbers move
// whenever the library's source changes.
std::string WithoutLineNumbers(const std::string& text);

#endif

// The host side of the OS layer on Linux: dlopen and the UTF-8 argument vector.
#include <dlfcn.h>
#include <sys/wait.h>

#include <cstdlib>

#include "os/Os.h"

namespace os {

const WideChar kPluginFileName[] = u"libConfigFilePlugin.so";

LibraryHandle OpenLibrary(const WideString& path) {
  std::string name;
  // Code page 0 turns the lone surrogates of escaped bytes back into those bytes, so a path that
  // isn't valid UTF-8 still opens.
  if (!Utf16ToMultiByte(path.c_str(), 0, name)) return nullptr;
  // RTLD_NOW makes an unresolved function fail the load here instead of at its first call.
  return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindSymbol(LibraryHandle module, const char* name) { return dlsym(module, name); }

void CloseLibrary(LibraryHandle module) { dlclose(module); }

int RunCommand(const WideString& commandLine) {
  std::string command;
  if (!Utf16ToMultiByte(commandLine.c_str(), 0, command)) return -1;
  const int status = std::system(command.c_str());
  // The status is in wait form: exit code 3 arrives as 768 and returns 3, while a command ended by
  // a signal gives -1.
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void UseBinaryStandardOutput() {}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace os

// The host side of the platform on Linux: dlopen, /proc/self/exe, the UTF-8 argument vector.
#include "HostPlatform.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <iterator>

#include <utf8.h>

namespace host {

const WideChar kPluginFileName[] = u"libConfigFilePlugin.so";

LibraryHandle OpenLibrary(const WideString& path) {
  return dlopen(WideToUtf8(path.c_str()).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindSymbol(LibraryHandle module, const char* name) { return dlsym(module, name); }

void CloseLibrary(LibraryHandle module) { dlclose(module); }

bool ExecutablePath(WideString& path) {
  std::string target(PATH_MAX, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", &target[0], target.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      path = Utf8ToWide(target);
      return true;
    }
    target.resize(target.size() * 2);
  }
}

int RunCommand(const WideString& commandLine) {
  const int status = std::system(WideToUtf8(commandLine.c_str()).c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void UseBinaryStandardOutput() {}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

WideString Utf8ToWide(const std::string& text) {
  std::string valid;
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
  WideString wide;
  utf8::unchecked::utf8to16(valid.begin(), valid.end(), std::back_inserter(wide));
  return wide;
}

std::string WideToUtf8(const WideChar* text) {
  const WideString wide(text);
  std::string utf8;
  utf8::utf16to8(wide.begin(), wide.end(), std::back_inserter(utf8));
  return utf8;
}

WideString SystemToWide(const std::string& text) { return Utf8ToWide(text); }

}  // namespace host

// The host side of the OS layer on Windows: LoadLibraryW and the wide command line.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "os/Os.h"

namespace os {

const WideChar kPluginFileName[] = L"ConfigFilePlugin.dll";

LibraryHandle OpenLibrary(const WideString& path) { return LoadLibraryW(path.c_str()); }

void* FindSymbol(LibraryHandle module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void CloseLibrary(LibraryHandle module) { FreeLibrary(static_cast<HMODULE>(module)); }

int RunCommand(const WideString& commandLine) { return _wsystem(commandLine.c_str()); }

// In text mode the C runtime would write each \n as \r\n, changing the bytes of the output.
void UseBinaryStandardOutput() { _setmode(_fileno(stdout), _O_BINARY); }

// Ignores the narrow argv, whose ANSI code page can't hold every character, and splits the
// process's UTF-16 command line again; the result is empty when that fails.
std::vector<std::string> CommandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  // Starts at 1 to leave out the program name, as the Linux form does.
  for (int i = 1; i < count; ++i) {
    std::string text;
    Utf16ToMultiByte(wide[i], CP_UTF8, text);
    arguments.push_back(text);
  }
  // The pointers and their strings are one block, so a single call frees both.
  LocalFree(wide);
  return arguments;
}

}  // namespace os

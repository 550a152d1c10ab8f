// What a host needs of the platform: loading the plug-in library, the path of its own
// executable, the command line, running a command, text conversions. HostPlatformWin32.cpp
// implements it with Win32 wide functions, HostPlatformPosix.cpp for Linux; CMake picks one.
// None of it is part of the library: cfghost and the tests' hosts link it.
#ifndef CFGHOST_HOSTPLATFORM_H
#define CFGHOST_HOSTPLATFORM_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "WideChar.h"

namespace host {

typedef void* LibraryHandle;
// Loads the library at an absolute path; null on failure. On Windows the DLLs it imports are
// looked up in its own folder first, so that the runtime DLLs beside the plug-in are found
// wherever the host lives. The path goes to the system as it names files: any name works.
LibraryHandle OpenLibrary(const std::filesystem::path& path);
void* FindSymbol(LibraryHandle module, const char* name);  // null when it is not exported
void CloseLibrary(LibraryHandle module);
// The library's file name as the platform spells it: "ConfigFilePlugin.dll" or
// "libConfigFilePlugin.so".
extern const WideChar kPluginFileName[];

// Full path of the executable file of the current process, as the system names it (on Linux
// its bytes, UTF-8 or not); empty when the system cannot tell.
std::filesystem::path ExecutableFile();

// Why this process cannot write the file at path (or, for a missing file, create it in its
// folder), in plain words: "the file is read-only", "its folder F does not exist", or the
// system's text for the error, such as "Permission denied". Empty when the system finds no
// reason.
std::string WriteProblem(const std::filesystem::path& path);

// Reads the file at path whole when it is a regular file of at most maxBytes. It is opened
// without waiting (a FIFO with no writer or a device never blocks) and checked before a byte
// is read. Missing: it does not exist; TooLarge: it holds more than maxBytes; Refused: problem
// tells why in plain words ("it is a folder", "it is a FIFO", "it is a device", or the system's
// text).
enum class FileRead { Done, Missing, TooLarge, Refused };
FileRead ReadRegularFile(const std::filesystem::path& path, uint64_t maxBytes, std::string& bytes,
                         std::string& problem);

// Runs a command line through the system's shell and returns the program's exit code, or -1
// when it could not be run. The wide form reaches the shell whole on Windows.
int RunCommand(const WideString& commandLine);

// Standard input and output carry the program's bytes unchanged; on Windows they would
// otherwise turn "\r\n" into "\n" and "\n" into "\r\n".
void UseBinaryStandardStreams();

// The program's arguments in UTF-8, without the program name. On Windows they are read from
// the wide command line, so that text outside the ANSI code page arrives whole.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Text conversions. Malformed UTF-8 becomes the replacement character; the UTF-16 text is what
// the service and the system hand out, well-formed. The system's multibyte code page is the
// ANSI code page on Windows and UTF-8 on Linux.
WideString Utf8ToWide(const std::string& text);
std::string WideToUtf8(const WideChar* text);
WideString SystemToWide(const std::string& text);

}  // namespace host

#endif

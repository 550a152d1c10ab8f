// The host side of the platform on Windows: LoadLibraryExW, the wide command line, the system's
// text conversions.
#include "HostPlatform.h"

// windows.h first: the other system headers build on it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

// Converts in two passes: the first call only measures, the second fills the string. Passing the
// size instead of -1 keeps embedded zeros and leaves the terminator out of the count, so "abc"
// gives a length of 3. Empty text measures as 0 and skips the second call.
WideString ToWide(const std::string& text, UINT codePage) {
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  WideString wide(static_cast<size_t>(length), L'\0');
  if (length > 0) MultiByteToWideChar(codePage, 0, text.data(), size, &wide[0], length);
  return wide;
}

}  // namespace

const WideChar kPluginFileName[] = L"ConfigFilePlugin.dll";

LibraryHandle OpenLibrary(const std::filesystem::path& path) {
  // The altered search path makes Windows look for the plugin's own dependencies in the plugin's
  // folder instead of the host's. It is meant for absolute paths.
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void* FindSymbol(LibraryHandle module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void CloseLibrary(LibraryHandle module) { FreeLibrary(static_cast<HMODULE>(module)); }

std::filesystem::path ExecutableFile() {
  // A path longer than the buffer comes back cut to its size, so ask again with more.
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    WideString buffer(size, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, &buffer[0], size);
    if (n == 0) break;
    // On success n leaves out the terminator and is below size; a cut path returns size itself.
    // Sizes run 260, 520, 1040 and so on, and an empty path reports failure.
    if (n < size) return std::filesystem::path(buffer.substr(0, n));
  }
  return std::filesystem::path();
}

// An empty result means only that the file is not marked read-only or, if it cannot be found, that
// its folder exists. Access rights are not consulted, so a write can still be refused.
std::string WriteProblem(const std::filesystem::path& file) {
  const WideString path = file.wstring();
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES)
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? "the file is read-only" : std::string();
  const size_t separator = path.find_last_of(L"\\/");
  const WideString folder = separator == WideString::npos ? L"." : path.substr(0, separator);
  const DWORD folderAttributes = GetFileAttributesW(folder.c_str());
  if (folderAttributes == INVALID_FILE_ATTRIBUTES ||
      (folderAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return "its folder " + WideToUtf8(folder.c_str()) + " does not exist";
  return std::string();
}

FileRead ReadRegularFile(const std::filesystem::path& path, uint64_t maxBytes, std::string& bytes,
                         std::string& problem) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // Other errors fall through on purpose: CreateFileW below then meets the obstacle itself, and
    // its error code goes into the message.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return FileRead::Missing;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    problem = "it is a folder";
    return FileRead::Refused;
  }
  // Sharing all three kinds of access lets the open succeed while another process has the file
  // open for writing, and lets others rename or delete it during the read.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    problem = "it cannot be opened (system error " + std::to_string(GetLastError()) + ")";
    return FileRead::Refused;
  }
  FileRead result = FileRead::Refused;
  LARGE_INTEGER size = {};
  const DWORD type = GetFileType(file);
  if (type == FILE_TYPE_PIPE) {
    problem = "it is a pipe";
  } else if (type != FILE_TYPE_DISK) {
    problem = "it is a device";
  } else if (!GetFileSizeEx(file, &size)) {
    problem = "its size cannot be read";
  } else if (static_cast<uint64_t>(size.QuadPart) > maxBytes) {
    result = FileRead::TooLarge;
  } else {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    DWORD n = 1;
    // bRead and n start so that an empty file, which never enters the loop, ends as Done. A
    // successful read of 0 bytes means the file shrank; the loop stops and the resize below keeps
    // what was read.
    BOOL bRead = TRUE;
    while (done < bytes.size() && n > 0 &&
           (bRead =
                ReadFile(file, &bytes[done], static_cast<DWORD>(bytes.size() - done), &n, nullptr)))
      done += n;
    bytes.resize(done);
    if (!bRead) {
      problem = "it cannot be read (system error " + std::to_string(GetLastError()) + ")";
    } else {
      result = FileRead::Done;
    }
  }
  CloseHandle(file);
  return result;
}

int RunCommand(const WideString& commandLine) { return _wsystem(commandLine.c_str()); }

// In text mode the C runtime turns "\r\n" into "\n" on input and back on output, which would
// change byte counts. Call this before the first use of either stream.
void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

// The parameters are ignored because argv has already been converted to the ANSI code page and may
// have lost characters. The wide command line is split again instead, leaving out the program name
// at index 0.
std::vector<std::string> CommandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(WideToUtf8(wide[i]));
  // CommandLineToArgvW returns the pointers and their strings as one block, so a single LocalFree
  // releases them all.
  LocalFree(wide);
  return arguments;
}

WideString Utf8ToWide(const std::string& text) { return ToWide(text, CP_UTF8); }

std::string WideToUtf8(const WideChar* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The -1 above makes the length include the terminator: "abc" measures 4, an empty string 1, and
  // a failure 0. The last two both return an empty string.
  if (length <= 1) return std::string();
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], length, nullptr, nullptr);
  utf8.resize(static_cast<size_t>(length - 1));  // without the terminating zero
  return utf8;
}

// CP_ACP is the system's ANSI code page, so bytes above 127 can convert differently here than in
// Utf8ToWide.
WideString SystemToWide(const std::string& text) { return ToWide(text, CP_ACP); }

}  // namespace host

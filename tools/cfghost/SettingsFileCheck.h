// cfghost's own look at a settings file before the service sees it, so that a file that does
// not load is reported and left alone instead of being kept aside and rebuilt by the service.
#ifndef CFGHOST_SETTINGSFILECHECK_H
#define CFGHOST_SETTINGSFILECHECK_H

#include <cstdint>
#include <filesystem>
#include <string>

// The largest settings file that cfghost reads, and the largest load input.
inline constexpr uint64_t kMaxInputBytes = uint64_t{64} << 20;
// Why a file or an input past kMaxInputBytes is refused.
std::string TooLargeProblem();

enum class FileState { Loads, Missing, DoesNotLoad };

// Whether the file is a regular file of at most kMaxInputBytes that parses as a settings
// document with a vexadoc root. For DoesNotLoad, problem says why: "it is a FIFO", "it is
// empty", the parser's reason with the line and column (both from 1, the column in
// characters), "its root element is <config>, not <vexadoc>". A file that does not load is
// read again, a moment later, until two reads find the same bytes (another process may be
// writing it in place), for at most 5 seconds. Changes nothing.
FileState CheckSettingsFile(const std::filesystem::path& path, std::string& problem);

// The parser's "<reason> at offset N" with the offset into text told as a line and column.
std::string WithLineAndColumn(const std::string& error, const std::string& text);

#endif

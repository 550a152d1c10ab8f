// What load reads: settings in one of the forms that dump and show print.
#ifndef CFGHOST_LOADINPUT_H
#define CFGHOST_LOADINPUT_H

#include <string>
#include <vector>

#include "MarkupSTL.h"
#include "Setting.h"

enum class InputForm { Lines, Records, Json, Xml };

struct LoadInput {
  SettingsInput content;  // in the order of the input
  CMarkupSTL doc;         // the document itself, for Xml
};

// Reads the whole input, the file at path (UTF-8) or standard input for "-", in that form.
// False, with a sentence naming the input and the line, record or byte in error, when it
// cannot be read or is malformed.
bool ReadLoadInput(const std::string& path, InputForm form, LoadInput& input, std::string& error);

#endif

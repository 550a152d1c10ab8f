// JSON for get, list and dump, and its reading for load: strings, and an object of modules
// each holding an object of item names and string values.
#ifndef CFGHOST_JSON_H
#define CFGHOST_JSON_H

#include <string>
#include <vector>

#include "Setting.h"

// The text as a JSON string, quotes included: '"' and '\' escaped, control characters as \n,
// \r, \t or \u00XX; all else in UTF-8 as it is.
std::string JsonString(const std::string& text);

// With nothing between the tokens: ["MODULE",...], {"ITEM":"VALUE",...} and
// {"MODULE":{"ITEM":"VALUE",...},...}.
std::string JsonNames(const std::vector<Module>& modules);
std::string JsonItems(const Module& module);
std::string JsonModules(const std::vector<Module>& modules);

// Reads such an object, with any white space between the tokens, into the modules (empty ones
// too) and settings in the order of the text; a number, true or false stands for its JSON
// text as the value. False, with the reason, the module and item it is in and the byte offset
// (from 0) in error, when the text is not one JSON object of such objects, a value is null,
// an object or an array, or a string escape is malformed.
bool ParseJsonSettings(const std::string& text, SettingsInput& input, std::string& error);

#endif

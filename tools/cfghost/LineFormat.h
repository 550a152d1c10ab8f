// The line format of dump, list and load: MODULE.ITEM=VALUE.
//
// In the value a backslash, a newline, a carriage return and a tab are written "\\", "\n",
// "\r" and "\t", so that a record is one line; every other character stands as it is. In the
// module name a "." is written "\.", so that the first other "." ends it (item names may hold
// "." as they are; names hold no "=" and no backslash). In zero-terminated records the value
// stands unescaped.
#ifndef CFGHOST_LINEFORMAT_H
#define CFGHOST_LINEFORMAT_H

#include <string>

#include "Setting.h"

std::string EscapeValue(const std::string& value);
// False when a backslash starts none of the four escapes.
bool UnescapeValue(const std::string& text, std::string& value);

// "MODULE.ITEM=VALUE", the value escaped or as it is; no line end.
std::string SettingRecord(const Setting& setting, bool bEscaped);
// Splits "MODULE.ITEM" at its first "." that is not written "\.", which stands for a "." of
// the module name; false when there is none (module then holds the whole key, unescaped).
bool ParseKey(const std::string& key, std::string& module, std::string& item);
// The reverse of SettingRecord; false, with the reason in error, when the record has no "=" or its
// key no unescaped ".", or an escape in the value is unknown.
bool ParseSettingRecord(const std::string& record, bool bEscaped, Setting& setting,
                        std::string& error);

#endif

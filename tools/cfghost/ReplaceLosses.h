// What load --replace from lines or JSON would drop: the parts of a settings document that
// those forms cannot carry.
#ifndef CFGHOST_REPLACELOSSES_H
#define CFGHOST_REPLACELOSSES_H

#include <string>
#include <vector>

#include "Setting.h"

// Reads the text of a document that parsed, and names, once each and in its order, what
// inside its root would go when its modules were replaced by the input: elements inside items,
// attributes of modules and items, comments, CDATA sections, processing instructions, text
// outside items, second modules or items of a name, and empty modules that the input does not
// name. For instance: "a comment in module \"Net\"". Empty when nothing would go.
std::vector<std::string> ReplaceLosses(const std::string& text, const SettingsInput& input);

#endif

// The rules that the service applies to names and values, told in plain words: cfghost checks
// a document before it hands it over whole (load --replace), and says which rule a refused
// setting breaks.
#ifndef CFGHOST_SETTINGRULES_H
#define CFGHOST_SETTINGRULES_H

#include <string>

#include "Setting.h"

// What a check looks at: the module name alone (removing a module), both names (a read, a
// removal), or the value too (a write).
enum class RuleScope { Module, Names, All };

// What is wrong with the setting, as a sentence naming the module, item or value and the rule
// it breaks; empty when it keeps every rule in the scope.
std::string BrokenRule(const Setting& setting, RuleScope scope);

#endif

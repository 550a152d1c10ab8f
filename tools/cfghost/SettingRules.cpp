// Checking names and values against the service's limits.
#include "SettingRules.h"

#include "HostPlatform.h"
#include "MarkupSTL.h"

namespace {

// Both limits are inclusive: 260 passes, 261 is refused.
const size_t kMaxNameBytes = 260;
const size_t kMaxValueUnits = 260;

// The rule texts spell out 260 themselves, so a changed limit must be changed here too.
const char kNameRule[] =
    "names must be XML names (a letter, \"_\" or \":\" first, then letters, digits, \".\", "
    "\"-\", \"_\" or \":\"; no spaces) of at most 260 bytes in UTF-8";
const char kValueRule[] =
    "values hold at most 260 UTF-16 units of characters that XML 1.0 allows (no control "
    "characters but tab, newline and carriage return; not U+FFFE or U+FFFF)";

// The document class is the judge of XML names: it adds an element only under one.
bool IsXmlName(const std::string& name) {
  CMarkupSTL probe;
  return probe.SetDoc("<r/>") && probe.FindElem("r") && probe.AddChildElem(name.c_str());
}

// Returns the end of a sentence that BrokenRule puts after the quoted name, such as "is 261 bytes
// long in UTF-8".
std::string NameProblem(const std::string& name) {
  if (name.empty()) return "is empty";
  // Bytes count, not characters: 130 two-byte letters just fit, 131 make 262 and do not.
  if (name.size() > kMaxNameBytes)
    return "is " + std::to_string(name.size()) + " bytes long in UTF-8";
  if (!IsXmlName(name)) return "is no XML name";
  return std::string();
}

std::string ValueProblem(const std::string& value) {
  const WideString units = host::Utf8ToWide(value);
  // A character beyond U+FFFF takes two units, so 130 of them just fit.
  if (units.size() > kMaxValueUnits)
    return "is " + std::to_string(units.size()) + " UTF-16 units long";
  // Surrogates pass, being halves of characters that XML allows.
  for (const WideChar unit : units) {
    if ((unit < 0x20 && unit != '\t' && unit != '\n' && unit != '\r') || unit == 0xFFFE ||
        unit == 0xFFFF)
      return "holds a character that XML 1.0 does not allow";
  }
  return std::string();
}

}  // namespace

// Checks module, item and value in that order and stops at the first problem, so a setting that
// breaks several rules is told one. A narrower scope returns before the parts it leaves out, which
// may then hold anything.
std::string BrokenRule(const Setting& setting, RuleScope scope) {
  std::string problem = NameProblem(setting.module);
  if (!problem.empty())
    return "the module name \"" + setting.module + "\" " + problem + ": " + kNameRule;
  if (scope == RuleScope::Module) return std::string();
  problem = NameProblem(setting.item);
  if (!problem.empty())
    return "the item name \"" + setting.item + "\" " + problem + ": " + kNameRule;
  if (scope == RuleScope::Names) return std::string();
  problem = ValueProblem(setting.value);
  if (!problem.empty())
    return "the value of module \"" + setting.module + "\", item \"" + setting.item + "\" " +
           problem + ": " + kValueRule;
  return std::string();
}

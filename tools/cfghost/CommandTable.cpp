// cfghost's commands and what their help says.
#include "CommandTable.h"

// Holds the one table that drives both the parsing and the help of the commands. The parser finds
// a row by name with FindCommand and takes its operand limits and option bits; the help finds it
// by value with InfoOf, or walks all rows, and takes its texts. The option bits and the synopsis
// must be changed together, since the parser refuses a limited option whose bit is not set,
// whatever the help says. For get, set and del the minimum is one below the maximum, which leaves
// room for the dotted key. Each description ends in a newline, on which the spacing of the help
// relies.
const CommandInfo kCommands[] = {
    {Command::Get, "get", 1, 2, kOptionFormat | kOptionNull | kOptionDefault,
     "get [--format=json] [-z] [--default VALUE] MODULE ITEM | MODULE.ITEM",
     "Prints the value of item ITEM of module MODULE as it is, and a newline; with -z a\n"
     "zero byte instead of the newline; with --format=json as one JSON string. The one\n"
     "key MODULE.ITEM, as dump writes it (\"\\.\" for a \".\" in MODULE), names the same.\n"
     "Exits 1 when the file, the module or the item does not exist; with --default\n"
     "VALUE prints VALUE instead and exits 0.\n"},
    {Command::Set, "set", 2, 3, 0, "set MODULE ITEM VALUE | MODULE.ITEM VALUE",
     "Writes VALUE (which may be empty) into item ITEM of module MODULE, creating the\n"
     "module and the item where needed, and saves the settings file; a missing file\n"
     "is created (its last folder too). A file that does not load is left alone\n"
     "(exit 3).\n"},
    {Command::Del, "del", 1, 2, 0, "del MODULE [ITEM] | MODULE.ITEM",
     "Removes item ITEM of module MODULE, or the whole module when no ITEM is given,\n"
     "and saves the settings file. One operand with a \".\" is the key MODULE.ITEM; in\n"
     "a module name alone \"\\.\" stands for a \".\". Exits 1 when there is no such file,\n"
     "module or item.\n"},
    {Command::List, "list", 0, 1, kOptionFormat | kOptionNull, "list [--format=json] [-z] [MODULE]",
     "Prints the names of the modules, one a line; with MODULE, its items as\n"
     "ITEM=VALUE lines, the value escaped as for dump. With -z every record ends in a\n"
     "zero byte and values stand as they are; with --format=json a JSON array of the\n"
     "module names, or an object of the module's items and values.\n"
     "Exits 1 when there is no such module.\n"},
    {Command::Dump, "dump", 0, 0, kOptionFormat | kOptionNull, "dump [--format=json] [-z]",
     "Prints every setting of the document, one MODULE.ITEM=VALUE line each, in the\n"
     "document's order; when a module or an item name occurs twice, only the first,\n"
     "the one the service reads, counts. In VALUE a backslash, a newline, a carriage\n"
     "return and a tab are written \\\\, \\n, \\r and \\t; every other character stands as\n"
     "it is, in UTF-8. A \".\" in MODULE is written \"\\.\"; the first other \".\" ends\n"
     "the module name. With -z every record ends in a zero byte instead, and the\n"
     "value stands as it is. With --format=json one JSON object of modules, each an\n"
     "object of items and their values as strings: {\"Net\":{\"Port\":\"80\"}}.\n"
     "What dump prints, load reads back.\n"},
    {Command::Load, "load", 0, 1,
     kOptionFormat | kOptionNull | kOptionXml | kOptionReplace | kOptionForce,
     "load [--format=json|-z|--xml] [--replace [--force]] [FILE]",
     "Reads settings from FILE, or from standard input when FILE is \"-\" or missing:\n"
     "lines as dump prints them (empty lines are skipped; a CR before the newline is\n"
     "dropped), with -z zero-terminated records, with --format=json dump's JSON (a\n"
     "number, true or false stands for its JSON text; null is refused; an empty\n"
     "module is kept), with --xml a settings file (what show prints). Every setting is\n"
     "checked first; then all of them go into the document, in the input's order, in\n"
     "one save. A refused setting, or an input larger than 64 MiB, changes nothing.\n"
     "With --replace the input becomes the whole document instead: lines and JSON\n"
     "replace the modules and keep the file's declaration; --xml takes the file's text\n"
     "byte for byte. Lines and JSON cannot carry elements inside items, attributes,\n"
     "comments, CDATA sections, processing instructions, repeated modules or items,\n"
     "nor (lines) empty modules: when the file holds any of them, or an empty module\n"
     "that the input does not list, --replace refuses (exit 2) and names them;\n"
     "--force drops them. The service writes a document handed over whole only with a\n"
     "change, so cfghost hands it the new document with one extra empty module and\n"
     "removes that module: its removal is the one save. The service keeps a document\n"
     "handed over, so that save also replaces what another process wrote meanwhile.\n"
     "Exits 2 when the input is malformed, naming its line or record, or for JSON the\n"
     "module and item.\n"},
    {Command::Show, "show", 0, 0, 0, "show",
     "Prints the document's text as the service holds it, byte for byte, with no\n"
     "newline added: load --xml reads it back.\n"},
    {Command::Path, "path", 0, 0, 0, "path",
     "Prints the path of the settings file; with --file, exits 1 when it does not\n"
     "exist and 3 when it does not load.\n"},
    {Command::Init, "init", 1, 1, 0, "init PATH",
     "Prepares and loads the settings file PATH, as --file PATH does, and prints\n"
     "nothing: creates its last folder and the file where missing, and writes the\n"
     "default document into an empty file.\n"},
    {Command::Help, "help", 0, 1, 0, "help [COMMAND]",
     "Prints the help of cfghost, or of one command; the same as --help.\n"},
};

// The header declares kCommands without a size, so code that sees only the header can use neither
// sizeof nor a range-based for on it and needs this count for an index loop. It is derived from
// the array and follows when a row is added or removed.
const size_t kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);

// Compares whole names with case, so "Get", "ge" and an empty word all give null, which the parser
// reports as an unknown command. The pointer leads into the constant table, so it stays valid for
// the whole run and the caller must not free it.
const CommandInfo* FindCommand(const std::string& name) {
  for (const CommandInfo& info : kCommands) {
    if (name == info.name) return &info;
  }
  return nullptr;
}

// Searches by value instead of using the enumerator as an index, so rows can be moved to reorder
// the help without touching the enum. The caller gets a reference to the row itself and need not
// check for null.
const CommandInfo& InfoOf(Command command) {
  for (const CommandInfo& info : kCommands) {
    if (info.command == command) return info;
  }
  // A reference cannot say "not found", so some row has to be returned here. A Command added to
  // the enum needs a row of its own above, or its help would be that of get, the first row.
  return kCommands[0];  // every Command has an entry
}

// cfghost as an administrator's tool: a settings file named on the command line, every
// setting in one listing that load reads back, whole-document replacement, and exit codes that
// tell the cause.
#include <gtest/gtest.h>

#include "HostRunner.h"
#include "support/SettingsBytes.h"

namespace {

// A value of 260 UTF-16 units: 258 letters and one character beyond U+FFFF.
const std::string kLongValue = std::string(258, 'v') + "\xF0\x9F\x98\x80";

// Settings that the line format must escape or keep, written into a file the way an editor
// would write them: a newline, a carriage return (as a reference), tabs, "=", backslashes,
// quotes, text outside ASCII, 260 units, an empty value, and names holding "." and ":".
const std::string kTrickyBody =
    "<Net>\r\n"
    "<Banner>line 1\nline 2&#13;\tend</Banner>\r\n"
    "<Query>a=b\\c \"d\" 'e'</Query>\r\n"
    "<Empty/>\r\n"
    "</Net>\r\n"
    "<app.ui>\r\n"
    "<font.size>\xC3\xA9\xE4\xB8\xAD &lt;&amp;&gt;</font.size>\r\n"
    "<x:long>" +
    kLongValue +
    "</x:long>\r\n"
    "</app.ui>\r\n";

// In the line format a value's newline, carriage return, tab and backslash are written as
// backslash pairs, while "=" and quotes stay: the first "=" after the names ends them. The dot
// inside the module name becomes "\." because the first plain dot parts module from item; the dot
// in font.size needs no escape, since it comes later.
const std::string kTrickyDump =
    "Net.Banner=line 1\\nline 2\\r\\tend\n"
    "Net.Query=a=b\\\\c \"d\" 'e'\n"
    "Net.Empty=\n"
    "app\\.ui.font.size=\xC3\xA9\xE4\xB8\xAD <&>\n"
    "app\\.ui.x:long=" +
    kLongValue + "\n";

// Records end in a zero byte, so values go out raw, newline included, but the module's dot keeps
// its backslash. The zeros are added as characters because a zero inside a literal would cut the
// string short when it is converted.
const std::string kTrickyRecords = std::string("Net.Banner=line 1\nline 2\r\tend") + '\0' +
                                   "Net.Query=a=b\\c \"d\" 'e'" + '\0' + "Net.Empty=" + '\0' +
                                   "app\\.ui.font.size=\xC3\xA9\xE4\xB8\xAD <&>" + '\0' +
                                   "app\\.ui.x:long=" + kLongValue + '\0';

// Names are object keys here, so app.ui needs no backslash. Text outside ASCII stays as UTF-8
// bytes.
const std::string kTrickyJson =
    "{\"Net\":{\"Banner\":\"line 1\\nline 2\\r\\tend\",\"Query\":\"a=b\\\\c \\\"d\\\" 'e'\","
    "\"Empty\":\"\"},\"app.ui\":{\"font.size\":\"\xC3\xA9\xE4\xB8\xAD <&>\",\"x:long\":\"" +
    kLongValue + "\"}}\n";

// GoogleTest constructs the fixture anew for each test, so each one gets its own HostFolder.
class CfghostAdmin : public ::testing::Test {
 protected:
  // A settings file outside cfghost's folder.
  fs::path Elsewhere(const std::string& name) const {
    // Only the path is made up here; the folder etc comes into being with the first write to a
    // file in it.
    return host.App().parent_path() / "etc" / name;
  }

  HostFolder host;
};

}  // namespace

// A named file must take the writes and answer the reads in place of the default one, for both
// setting types.
TEST_F(CfghostAdmin, FileOptionWorksOnThatFileAlone) {
  // The type option stands before the command in set and path, and after it in get and init, so
  // both positions are covered.
  for (const char* type : {"--user", "--system"}) {
    SCOPED_TRACE(type);
    // The type is part of the file name, so the second round starts without a file too.
    const fs::path file = Elsewhere(std::string("Settings") + type + ".xml");
    // A write makes its last folder and the file.
    ASSERT_EQ(host.RunOn(file, {type, "set", "Net", "Port", "8080"}).exitCode, 0);
    // The comparison is by bytes, so it also pins the CR LF line ends and the order of the tags.
    EXPECT_EQ(ReadBytes(file), SettingsFile("<Net>\r\n<Port>8080</Port>\r\n</Net>\r\n"));
    EXPECT_EQ(host.RunOn(file, {type, "path"}).out, file.u8string() + "\n");
    const HostRun get = host.RunOn(file, {"get", type, "Net", "Port"});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(get.out, "8080\n");
    // The same file loaded by init, the old form, and nothing set beside cfghost.
    EXPECT_EQ(host.Run({"init", file.u8string(), type}).exitCode, 0);
    // Code 1 means that the setting is absent: neither the writes to the named file nor init put
    // Port where a plain get looks.
    EXPECT_EQ(host.Run({"get", type, "Net", "Port"}).exitCode, 1);
  }
  // Compared after both rounds, so a write that went to a default file as well would show up.
  EXPECT_EQ(ReadBytes(host.UserFile()), kDefaultFileBytes);
  EXPECT_EQ(ReadBytes(host.SystemFile()), kDefaultFileBytes);
}

// The rows fix what each code stands for: 0 done, 1 no such module or item, 2 a wrong command or
// value, 3 a settings file that cannot be loaded, 4 one that cannot be written, 5 an unusable
// plug-in library.
TEST_F(CfghostAdmin, EveryExitCodeNamesTheFileAndTheReason) {
  const fs::path file = Elsewhere("UserSetting.xml");
  ASSERT_EQ(host.RunOn(file, {"set", "Net", "Port", "80"}).exitCode, 0);
  // Well-formed XML with another root, against text with no root at all: both end in code 3, with
  // different reasons.
  const fs::path otherRoot = host.WriteBeside("Other.xml", "<config><Net/></config>");
  const fs::path garbage = host.WriteBeside("Garbage.xml", "not xml");
  const fs::path readOnly = host.WriteBeside("ReadOnly.xml", kDefaultFileBytes);
  // Port must exist before the file is locked; otherwise the del below would have nothing to
  // remove and would not have to reach the write that fails.
  ASSERT_EQ(host.RunOn(readOnly, {"set", "Net", "Port", "80"}).exitCode, 0);
  MakeReadOnly(readOnly);
  // Two folders are missing here, and a write makes just the last one, so this path cannot be
  // created.
  const fs::path noFolder = host.App() / "no" / "such" / "UserSetting.xml";
  const std::string name = file.u8string();
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    // The text on stderr before any usage reminder; an empty string demands that nothing was
    // printed.
    std::string err;
  };
  // The rows run in order on shared files. The second one stores 260 characters, and the later
  // rows on that file must leave them there, as the last check of the test confirms.
  const Case cases[] = {
      {{"--file", name, "get", "Net", "Port"}, 0, ""},
      {{"--file", name, "set", "Net", "Port", std::string(260, 'x')}, 0, ""},
      {{"--file", name, "get", "Net", "Host"},
       1,
       "cfghost: " + name + ": module \"Net\" has no item \"Host\"\n"},
      {{"--file", name, "del", "Ui"}, 1, "cfghost: " + name + ": there is no module \"Ui\"\n"},
      {{"--file", name, "list", "Ui"}, 1, "cfghost: " + name + ": there is no module \"Ui\"\n"},
      {{"--file", name, "fetch"}, 2, "cfghost: unknown command fetch\n"},
      {{"--file", name, "set", "Net", "Port", std::string(261, 'x')},
       2,
       "cfghost: the value of module \"Net\", item \"Port\" is 261 UTF-16 units long: values "
       "hold at most 260 UTF-16 units of characters that XML 1.0 allows (no control characters "
       "but tab, newline and carriage return; not U+FFFE or U+FFFF)\n"},
      {{"--file", otherRoot.u8string(), "dump"},
       3,
       "cfghost: cannot load " + otherRoot.u8string() +
           ": its root element is <config>, not <vexadoc>\n"},
      {{"--system", "--file", garbage.u8string(), "get", "Net", "Port"},
       3,
       "cfghost: cannot load " + garbage.u8string() + ": no root element at line 1, column 1\n"},
      {{"--file", readOnly.u8string(), "del", "Net", "Port"},
       4,
       "cfghost: cannot write " + readOnly.u8string() + ": the file is read-only\n"},
      {{"--file", noFolder.u8string(), "set", "Net", "Port", "80"},
       4,
       "cfghost: cannot create " + noFolder.u8string() + ": its folder " +
           noFolder.parent_path().u8string() + " does not exist\n"},
      {{"--plugin", NotAPluginPath().u8string(), "--file", name, "dump"},
       5,
       "cfghost: " + NotAPluginPath().u8string() +
           " exports no CreatePlugin: it is not a plug-in library\n"},
  };
  for (const Case& c : cases) {
    // Indexing with 2 relies on each row having at least three arguments.
    SCOPED_TRACE(c.arguments[2] + " " + c.arguments.back());
    // Without a usage reminder, find below gives npos and substr keeps the whole text, so
    // unexpected output still fails the row.
    const HostRun run = host.Run(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // A wrong command line is followed by the usage reminder.
    EXPECT_EQ(run.err.substr(0, run.err.find("Usage:\n")), c.err);
  }
  // A file that could not be loaded must not be overwritten with a new one.
  EXPECT_EQ(ReadBytes(otherRoot), "<config><Net/></config>");
  EXPECT_EQ(ReadBytes(garbage), "not xml");  // a system file is never rebuilt
  // 260 characters are the most a value holds; 261 were refused.
  EXPECT_EQ(ReadBytes(file),
            SettingsFile("<Net>\r\n<Port>" + std::string(260, 'x') + "</Port>\r\n</Net>\r\n"));
}

// One source file goes through dump, get and list, so that a difference in escaping between the
// commands shows.
TEST_F(CfghostAdmin, DumpEscapesEveryValueInEachFormat) {
  const fs::path file = host.WriteBeside("Tricky.xml", SettingsFile(kTrickyBody));
  const HostRun lines = host.RunOn(file, {"dump"});
  EXPECT_EQ(lines.exitCode, 0) << lines.err;
  EXPECT_EQ(lines.out, kTrickyDump);
  EXPECT_EQ(host.RunOn(file, {"dump", "-z"}).out, kTrickyRecords);
  EXPECT_EQ(host.RunOn(file, {"dump", "--format=json"}).out, kTrickyJson);
  // get prints the value as it is; list escapes as dump does.
  EXPECT_EQ(host.RunOn(file, {"get", "-z", "Net", "Banner"}).out,
            std::string("line 1\nline 2\r\tend") + '\0');
  // The option is given as two arguments here and as one with "=" elsewhere; both spellings must
  // work. A single value is printed as a JSON string.
  EXPECT_EQ(host.RunOn(file, {"get", "--format", "json", "Net", "Query"}).out,
            "\"a=b\\\\c \\\"d\\\" 'e'\"\n");
  // With a module named, the items are listed without the module prefix.
  EXPECT_EQ(host.RunOn(file, {"list", "Net"}).out,
            "Banner=line 1\\nline 2\\r\\tend\nQuery=a=b\\\\c \"d\" 'e'\nEmpty=\n");
  // A module name listed alone has no item after it, so its dot needs no backslash, unlike in
  // dump.
  EXPECT_EQ(host.RunOn(file, {"list", "-z"}).out, std::string("Net") + '\0' + "app.ui" + '\0');
  // Module names alone make a JSON array; the items of one module make an object, since they have
  // values.
  EXPECT_EQ(host.RunOn(file, {"list", "--format=json"}).out, "[\"Net\",\"app.ui\"]\n");
  EXPECT_EQ(host.RunOn(file, {"list", "--format=json", "Net"}).out,
            "{\"Banner\":\"line 1\\nline 2\\r\\tend\",\"Query\":\"a=b\\\\c \\\"d\\\" 'e'\","
            "\"Empty\":\"\"}\n");
}

// Each form that dump and show print, loaded into a fresh file, gives the same settings.
TEST_F(CfghostAdmin, LoadReadsBackWhatDumpAndShowPrint) {
  const fs::path source = host.WriteBeside("Tricky.xml", SettingsFile(kTrickyBody));
  struct Form {
    const char* name;
    std::vector<std::string> dumpOptions;  // empty: show
    std::vector<std::string> loadOptions;
  };
  // The lines form passes load no option, as it is the default; the other forms must be named.
  const Form forms[] = {
      {"lines", {"dump"}, {}},
      {"records", {"dump", "-z"}, {"-z"}},
      {"json", {"dump", "--format=json"}, {"--format=json"}},
      {"xml", {"show"}, {"--xml"}},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    // The captured output goes into the file unchanged, zero bytes of the records form included.
    const fs::path input = host.WriteBeside(std::string("input-") + form.name,
                                            host.RunOn(source, form.dumpOptions).out);
    const fs::path target = Elsewhere(std::string("Loaded-") + form.name + ".xml");
    // A setting that is not in the input tells a merge from a replacement: load without --replace
    // must keep it.
    ASSERT_EQ(host.RunOn(target, {"set", "Kept", "Item", "old"}).exitCode, 0);
    std::vector<std::string> load = {"load"};
    load.insert(load.end(), form.loadOptions.begin(), form.loadOptions.end());
    load.push_back(input.u8string());
    const HostRun run = host.RunOn(target, load);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Merged: what was there stays, first.
    EXPECT_EQ(host.RunOn(target, {"dump"}).out, "Kept.Item=old\n" + kTrickyDump);
    // The value is 262 bytes long but 260 UTF-16 units (258 letters and a surrogate pair), so a
    // limit counted in bytes would refuse it.
    EXPECT_EQ(host.RunOn(target, {"get", "-z", "app.ui", "x:long"}).out, kLongValue + '\0');
  }
}

// The steps build on one another: each replacement starts from the document that the step before
// left in the file.
TEST_F(CfghostAdmin, ReplaceWritesTheNewDocumentOnce) {
  const fs::path file = Elsewhere("Replaced.xml");
  // Neither Old nor Port is in the input below, so both must be gone afterwards.
  ASSERT_EQ(host.RunOn(file, {"set", "Old", "Item", "1"}).exitCode, 0);
  ASSERT_EQ(host.RunOn(file, {"set", "Net", "Port", "80"}).exitCode, 0);

  // Lines: the modules are replaced, in the input's order; a repeated item takes the last value.
  const fs::path lines =
      host.WriteBeside("replace.txt", "Net.Host=example\r\nUi.Theme=dark\nNet.Host=b\\tc\n");
  // Net stays ahead of Ui because it appears first, though its final value comes from the third
  // line, where the backslash pair \t becomes a real tab.
  const HostRun replaced = host.RunOn(file, {"load", "--replace", lines.u8string()});
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_EQ(ReadBytes(file), SettingsFile("<Net>\r\n<Host>b\tc</Host>\r\n</Net>\r\n"
                                          "<Ui>\r\n<Theme>dark</Theme>\r\n</Ui>\r\n"));

  // A refused setting anywhere: nothing is replaced.
  const std::string before = ReadBytes(file);
  // A.x is valid and comes before the bad name, so a load that wrote settings as it read them
  // would leave a trace in the file.
  const fs::path refused =
      host.WriteBeside("refused.json", "{\"A\":{\"x\":\"1\"},\"B\":{\"bad name\":\"2\"}}");
  const HostRun refusal =
      host.RunOn(file, {"load", "--replace", "--format=json", refused.u8string()});
  EXPECT_EQ(refusal.exitCode, 2);
  // rfind with position 0 matches only at the start; the wording between this opening and the
  // ending checked next is left open.
  EXPECT_EQ(refusal.err.rfind("cfghost: the item name \"bad name\" is no XML name: ", 0), 0u)
      << refusal.err;
  EXPECT_NE(refusal.err.find("; nothing was loaded\n"), std::string::npos) << refusal.err;
  EXPECT_EQ(ReadBytes(file), before);

  // A settings file: its text, byte for byte, comments and layout included.
  const std::string xml =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- kept -->\n"
      "<vexadoc>\n  <Db><Url>x</Url></Db>\n</vexadoc>\n";
  const HostRun fromXml = host.RunOn(
      file, {"load", "--replace", "--xml", host.WriteBeside("replace.xml", xml).u8string()});
  EXPECT_EQ(fromXml.exitCode, 0) << fromXml.err;
  // The input has LF line ends, a comment and indentation, so writing the document out anew in the
  // CR LF layout would fail here.
  EXPECT_EQ(ReadBytes(file), xml);
  EXPECT_EQ(host.RunOn(file, {"get", "Db", "Url"}).out, "x\n");

  // No settings at all: the declaration stays, the modules go.
  const HostRun empty =
      host.RunOn(file, {"load", "--replace", host.WriteBeside("empty.txt", "").u8string()});
  // An input of no bytes is a valid list of no settings, not an error.
  EXPECT_EQ(empty.exitCode, 0) << empty.err;
  // The Db element goes together with the newline after it, while the indentation before it stays,
  // hence the two spaces in front of the closing tag.
  EXPECT_EQ(ReadBytes(file),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!-- kept -->\n<vexadoc>\n  </vexadoc>\n");
}

// Each form reports places in its own unit: lines and records count from 1, JSON offsets count
// bytes from 0.
TEST_F(CfghostAdmin, MalformedInputIsRefusedWithItsPlace) {
  const fs::path file = Elsewhere("Target.xml");
  ASSERT_EQ(host.RunOn(file, {"set", "Net", "Port", "80"}).exitCode, 0);
  const std::string before = ReadBytes(file);
  struct Case {
    const char* option;  // the input's form; "" for lines
    std::string bytes;
    std::string reason;
  };
  const Case cases[] = {
      {"", "Net.Host=a\n\nNet.Port\n", "line 3: no \"=\" after MODULE.ITEM"},
      {"", "NetPort=1\n", "line 1: no \".\" between MODULE and ITEM"},
      {"", "Net.Port=a\\x\n",
       "line 1: a backslash in the value starts none of \\\\, \\n, \\r, \\t"},
      {"-z", std::string("Net.Port=1") + '\0' + "Net" + '\0',
       "record 2: no \"=\" after MODULE.ITEM"},
      {"--format=json", "{\"Net\":{\"Port\":null}}",
       "null is no value (write \"\" for an empty one) in module \"Net\", item \"Port\" at offset "
       "15"},
      {"--format=json", "{\"Net\":{\"Port\":[1]}}",
       "an object or array is no value in module \"Net\", item \"Port\" at offset 15"},
      {"--format=json", "{\"Net\":{\"Port\":01}}",
       "\",\" or \"}\" expected in module \"Net\" at offset 16"},
      {"--format=json", "{\"Net\":{\"Port\":\"\\ud800\"}}",
       "a lone surrogate in module \"Net\", item \"Port\" at offset 22"},
      {"--format=json", "{\"Net\":{}} {}", "text after the object at offset 11"},
      {"--xml", "<config/>", "no settings document: its root element is not <vexadoc>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const fs::path input = host.WriteBeside("input.txt", c.bytes);
    std::vector<std::string> arguments = {"load", input.u8string()};
    // The lines form has no option, and an empty string would reach cfghost as an argument of its
    // own.
    if (*c.option != '\0') arguments.push_back(c.option);
    const HostRun run = host.RunOn(file, arguments);
    // A wrong root element in the input ends in code 2; in the settings file itself it is code 3.
    EXPECT_EQ(run.exitCode, 2);
    // The message names the input, not the settings file, because that is where the mistake is.
    EXPECT_EQ(run.err, "cfghost: " + input.u8string() + ": " + c.reason + "\n");
    EXPECT_EQ(ReadBytes(file), before);
  }
}

// A merge checks every setting before it changes anything, and writes them all in one save.
TEST_F(CfghostAdmin, MergeChangesNothingUnlessEverySettingGoesIn) {
  // The item deep has a child element, so it cannot take a plain value; x starts at 0 to reveal a
  // partial merge.
  const fs::path file = host.WriteBeside(
      "Target.xml",
      SettingsFile("<A>\r\n<x>0</x>\r\n</A>\r\n<B>\r\n<deep><z/></deep>\r\n</B>\r\n"));
  const std::string before = ReadBytes(file);
  struct Case {
    std::string input;
    int exitCode;
    std::string errStart;
  };
  // In both rows A.x=1 is valid and comes first, yet x must stay 0. A bad name is wrong for any
  // file and gives 2; the second input is well formed but does not fit this file, which gives 4.
  const Case cases[] = {
      {"A.x=1\nB.-y=2\nC.z=3\n", 2, "cfghost: the item name \"-y\" is no XML name: "},
      {"A.x=1\nB.deep=2\n", 4,
       "cfghost: cannot write " + file.u8string() +
           ": item \"deep\" of module \"B\" holds elements of its own\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const HostRun run =
        host.RunOn(file, {"load", host.WriteBeside("merge.txt", c.input).u8string()});
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
    EXPECT_EQ(ReadBytes(file), before);
  }
  // C.z leads the input but ends up last: a merge changes x in place, adds w after it and appends
  // the new module, whereas --replace follows the order of the input.
  const HostRun good =
      host.RunOn(file, {"load", host.WriteBeside("good.txt", "C.z=3\nA.x=1\nA.w=2\n").u8string()});
  EXPECT_EQ(good.exitCode, 0) << good.err;
  EXPECT_EQ(ReadBytes(file), SettingsFile("<A>\r\n<x>1</x>\r\n<w>2</w>\r\n</A>\r\n"
                                          "<B>\r\n<deep><z/></deep>\r\n</B>\r\n"
                                          "<C>\r\n<z>3</z>\r\n</C>\r\n"));
}

TEST_F(CfghostAdmin, VersionAndMissingInputFile) {
  const HostRun version = host.Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // CFP_VERSION is joined in as a macro, so the expected text follows the version of the build.
  EXPECT_EQ(version.out, std::string("cfghost ") + CFP_VERSION + "\n");
  const fs::path missing = host.App() / "missing.txt";
  const HostRun load = host.Run({"load", missing.u8string()});
  // An input that cannot be read counts as a wrong command line, code 2, not as a settings file
  // that fails to load.
  EXPECT_EQ(load.exitCode, 2);
  EXPECT_EQ(load.err,
            "cfghost: cannot read " + missing.u8string() + ": No such file or directory\n");
}

// dump | load --replace keeps everything or changes nothing: what lines cannot carry is named.
TEST_F(CfghostAdmin, ReplaceRefusesToDropWhatItsInputCannotCarry) {
  // The body holds one example of each thing that the message below names, and the message lists
  // them in document order.
  const std::string body =
      "<Net x=\"1\"><Port>80</Port><!-- c --><Deep><y>1</y></Deep></Net>\r\n"
      "<Empty/>\r\n<Net/>\r\n<Ui><T><![CDATA[a<b]]></T><T>2</T></Ui>\r\n";
  const fs::path file = host.WriteBeside("Rich.xml", SettingsFile(body));
  // The input is the file's own dump, so even a round trip through lines must be refused when it
  // would lose something.
  const fs::path dump = host.WriteBeside("dump.txt", host.RunOn(file, {"dump"}).out);
  const HostRun refused = host.RunOn(file, {"load", "--replace", dump.u8string()});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.err,
            "cfghost: load --replace would drop from " + file.u8string() +
                " what its input cannot carry: an attribute in module \"Net\", a comment in "
                "module \"Net\", an element in item \"Deep\" of module \"Net\", the empty module "
                "\"Empty\", a second module \"Net\", a CDATA section in item \"T\" of module "
                "\"Ui\", a second item \"T\" in module \"Ui\"; nothing was loaded (--force drops "
                "them)\n");
  // The refusal must leave the rich document as it was, byte for byte.
  EXPECT_EQ(ReadBytes(file), SettingsFile(body));
  // JSON carries the empty module.
  const fs::path json = host.WriteBeside("in.json", "{\"Empty\":{}}");
  const HostRun fromJson =
      host.RunOn(file, {"load", "--replace", "--format=json", json.u8string()});
  // Only the missing phrase is checked, not the exit code, since the document also holds things
  // that JSON cannot carry.
  EXPECT_EQ(fromJson.err.find("the empty module"), std::string::npos) << fromJson.err;
  const HostRun forced = host.RunOn(file, {"load", "--replace", "--force", dump.u8string()});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  // Deep loses its child and becomes an empty item, and the CDATA text is written with an escape
  // instead. T is a<b and not 2: a repeated item takes its last value on load, so the dump must
  // have listed only the first T.
  EXPECT_EQ(ReadBytes(file), SettingsFile("<Net>\r\n<Port>80</Port>\r\n<Deep/>\r\n</Net>\r\n"
                                          "<Ui>\r\n<T>a&lt;b</T>\r\n</Ui>\r\n"));
}

// cfghost with the habits of git config and jq: one dotted key, a default for a missing
// setting, and JSON as tools write it.
#include <gtest/gtest.h>

#include "HostRunner.h"
#include "support/SettingsBytes.h"

// Each test first stores a setting with cfghost itself, then checks the file's bytes, the printed
// text or the exit code of later runs on that file. The key test reads one setting back in both
// key forms, the default test runs a table of reads, and the JSON test loads a document and dumps
// it again. The first writes use ASSERT because the later checks mean nothing without them.
TEST(CfghostKey, DottedKeyNamesModuleAndItemAsDumpWritesThem) {
  HostFolder host;
  const fs::path file = host.App().parent_path() / "Keys.xml";
  // A backslash keeps a dot inside the module name, and the first plain dot ends it: this is
  // module app.ui with item font.size, whose own dot needs no backslash.
  ASSERT_EQ(host.RunOn(file, {"set", "app\\.ui.font.size", "12"}).exitCode, 0);
  ASSERT_EQ(host.RunOn(file, {"set", "Net.Port", "80"}).exitCode, 0);
  EXPECT_EQ(ReadBytes(file), SettingsFile("<app.ui>\r\n<font.size>12</font.size>\r\n</app.ui>\r\n"
                                          "<Net>\r\n<Port>80</Port>\r\n</Net>\r\n"));
  EXPECT_EQ(host.RunOn(file, {"get", "app\\.ui.font.size"}).out, "12\n");
  EXPECT_EQ(host.RunOn(file, {"get", "app.ui", "font.size"}).out, "12\n");
  EXPECT_EQ(host.RunOn(file, {"del", "Net.Port"}).exitCode, 0);
  EXPECT_EQ(host.RunOn(file, {"del", "app\\.ui"}).exitCode, 0);  // a module alone
  // Deleting the only item of Net leaves the module there, empty, while deleting app.ui as a
  // module takes its items along.
  EXPECT_EQ(ReadBytes(file), SettingsFile("<Net>\r\n</Net>\r\n"));
}

TEST(CfghostKey, DefaultStandsForAMissingSettingOnly) {
  HostFolder host;
  const fs::path file = host.App().parent_path() / "Defaults.xml";
  ASSERT_EQ(host.RunOn(file, {"set", "Net.Port", "80"}).exitCode, 0);
  const fs::path missing = host.App().parent_path() / "missing.xml";
  struct Case {
    fs::path file;
    std::vector<std::string> arguments;
    std::string out;
  };
  // An empty default still counts as given, so "--default=" prints a bare newline. With
  // --format=json the default is written as a JSON string, so the backslash in a\b comes out
  // doubled.
  const Case cases[] = {
      {file, {"get", "--default", "8080", "Net.Port"}, "80\n"},
      {file, {"get", "--default", "8080", "Net.Host"}, "8080\n"},
      {file, {"get", "--default=", "Ui", "Theme"}, "\n"},
      {file, {"get", "--default", "a\\b", "--format=json", "Ui.Theme"}, "\"a\\\\b\"\n"},
      {missing, {"get", "--default", "x", "Net.Port"}, "x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const HostRun run = host.RunOn(c.file, c.arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
  EXPECT_FALSE(fs::exists(missing));
  // A file that does not load is no missing setting.
  const fs::path broken = host.WriteBeside("Broken.xml", "<vexadoc>");
  EXPECT_EQ(host.RunOn(broken, {"get", "--default", "x", "Net.Port"}).exitCode, 3);
}

TEST(CfghostJson, NumbersAndLiteralsAreTakenAsTheirTextAndEmptyModulesKept) {
  HostFolder host;
  const fs::path file = host.App().parent_path() / "Json.xml";
  // This module is here to be removed: --replace must leave no trace of it in the bytes expected
  // below.
  ASSERT_EQ(host.RunOn(file, {"set", "Old", "x", "1"}).exitCode, 0);
  const fs::path input =
      host.WriteBeside("in.json",
                       "{\"Net\":{\"Port\":9091,\"Ratio\":-0.5e+2,\"On\":true,\"Off\":false},"
                       "\"Empty\":{}}");
  const HostRun run = host.RunOn(file, {"load", "--replace", "--format=json", input.u8string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Numbers keep their spelling, so -0.5e+2 is not turned into -50. Their JSON type is not kept:
  // the dump below gives 9091 back as a string.
  EXPECT_EQ(ReadBytes(file),
            SettingsFile("<Net>\r\n<Port>9091</Port>\r\n<Ratio>-0.5e+2</Ratio>\r\n<On>true</On>\r\n"
                         "<Off>false</Off>\r\n</Net>\r\n<Empty/>\r\n"));
  // The round trip keeps the empty module.
  EXPECT_EQ(host.RunOn(file, {"dump", "--format=json"}).out,
            "{\"Net\":{\"Port\":\"9091\",\"Ratio\":\"-0.5e+2\",\"On\":\"true\",\"Off\":\"false\"},"
            "\"Empty\":{}}\n");
}

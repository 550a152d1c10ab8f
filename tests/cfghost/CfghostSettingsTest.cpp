// cfghost on real settings files: what each command does to them and prints of them.
#include <gtest/gtest.h>

#include "HostRunner.h"
#include "support/SettingsBytes.h"
#include "support/Utf16SettingsBytes.h"

namespace {

// The default document with one module element holding the given lines.
std::string DocumentWith(const std::string& module, const std::string& items) {
  // Each entry in items must bring its own \r\n, because only the two module tags get theirs here.
  // DocumentWith("Ui", "<Theme/>\r\n") passes on <Ui>, <Theme/> and </Ui>, each on its own CRLF
  // line.
  return SettingsFile("<" + module + ">\r\n" + items + "</" + module + ">\r\n");
}

// Markup characters, a blank, and text outside ASCII and outside any ANSI code page: é, 中 and
// a character beyond the Basic Multilingual Plane.
const std::string kValue = "a<b & c>d \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
// kValue as the file must hold it: <, & and > become entities, while the UTF-8 bytes outside ASCII
// stay as they are. Change both constants together.
const std::string kValueInFile = "a&lt;b &amp; c&gt;d \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";

// Pairs a command-line flag with the HostFolder getter for the file it selects. A pointer to
// member lets the table be constant, since the folder it is applied to exists only once a test has
// made its own.
struct DocumentCase {
  const char* flag;
  fs::path (HostFolder::*file)() const;
};
const DocumentCase kDocuments[] = {{"--user", &HostFolder::UserFile},
                                   {"--system", &HostFolder::SystemFile}};

}  // namespace

TEST(CfghostSettings, FirstRunCreatesBothFilesAndPrintsTheirPaths) {
  HostFolder host;
  const HostRun user = host.Run({"path"});
  EXPECT_EQ(user.exitCode, 0);
  EXPECT_EQ(user.out, host.UserFile().u8string() + "\n");
  EXPECT_EQ(user.err, "");
  // Checked before any command has named the system file, so the first plain run must have created
  // it as well.
  EXPECT_EQ(ReadBytes(host.SystemFile()), kDefaultFileBytes);
  EXPECT_EQ(ReadBytes(host.UserFile()), kDefaultFileBytes);

  const HostRun system = host.Run({"path", "--system"});
  EXPECT_EQ(system.exitCode, 0);
  EXPECT_EQ(system.out, host.SystemFile().u8string() + "\n");
}

TEST(CfghostSettings, SetThenGetRoundTripsMarkupAndNonAsciiText) {
  for (const DocumentCase& document : kDocuments) {
    SCOPED_TRACE(document.flag);
    // A fresh folder on each pass, so the second document cannot pass on what the first one left
    // behind.
    HostFolder host;
    const HostRun set = host.Run({"set", document.flag, "Net", "Port", kValue});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(ReadBytes((host.*document.file)()),
              DocumentWith("Net", "<Port>" + kValueInFile + "</Port>\r\n"));

    const HostRun get = host.Run({"get", document.flag, "Net", "Port"});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(get.out, kValue + "\n");
  }
}

TEST(CfghostSettings, SetAndGetWorkOnTheUserFileByDefault) {
  HostFolder host;
  EXPECT_EQ(host.Run({"set", "Ui", "Theme", ""}).exitCode, 0);
  // An empty value is stored as an empty element and still counts as present: get succeeds and
  // prints a bare line end. An item that does not exist gives exit code 1 instead, as the system
  // file shows below.
  EXPECT_EQ(ReadBytes(host.UserFile()), DocumentWith("Ui", "<Theme/>\r\n"));
  EXPECT_EQ(ReadBytes(host.SystemFile()), kDefaultFileBytes);
  const HostRun get = host.Run({"get", "--user", "Ui", "Theme"});
  EXPECT_EQ(get.exitCode, 0);
  EXPECT_EQ(get.out, "\n");
  EXPECT_EQ(host.Run({"get", "--system", "Ui", "Theme"}).exitCode, 1);
}

TEST(CfghostSettings, DelRemovesAnItemThenTheWholeModule) {
  HostFolder host;
  ASSERT_EQ(host.Run({"set", "Net", "Port", "80"}).exitCode, 0);
  ASSERT_EQ(host.Run({"set", "Net", "Host", "example"}).exitCode, 0);

  EXPECT_EQ(host.Run({"del", "Net", "Port"}).exitCode, 0);
  EXPECT_EQ(ReadBytes(host.UserFile()), DocumentWith("Net", "<Host>example</Host>\r\n"));
  EXPECT_EQ(host.Run({"get", "Net", "Port"}).exitCode, 1);
  EXPECT_EQ(host.Run({"get", "Net", "Host"}).out, "example\n");

  // Without an item name, del takes the module together with the Host still in it, which brings
  // the file back to its default bytes.
  EXPECT_EQ(host.Run({"del", "Net"}).exitCode, 0);
  EXPECT_EQ(ReadBytes(host.UserFile()), kDefaultFileBytes);
  const HostRun again = host.Run({"del", "Net"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.err, "cfghost: " + host.UserFile().u8string() + ": there is no module \"Net\"\n");
  // With the module gone, the message names the missing module and not the item that was asked
  // for.
  const HostRun item = host.Run({"del", "Net", "Port"});
  EXPECT_EQ(item.exitCode, 1);
  EXPECT_EQ(item.err, "cfghost: " + host.UserFile().u8string() + ": there is no module \"Net\"\n");
}

TEST(CfghostSettings, ListAndShowAgreeWithTheFile) {
  HostFolder host;
  ASSERT_EQ(host.Run({"set", "Net", "Port", "8080"}).exitCode, 0);
  ASSERT_EQ(host.Run({"set", "Net", "Host", "a&b"}).exitCode, 0);
  ASSERT_EQ(host.Run({"set", "Ui", "Theme", "dark"}).exitCode, 0);

  EXPECT_EQ(host.Run({"list"}).out, "Net\nUi\n");
  // Items come in the order they were set, not sorted, and the value is printed unescaped as a&b.
  // By contrast, show must match the bytes of the file.
  EXPECT_EQ(host.Run({"list", "Net"}).out, "Port=8080\nHost=a&b\n");
  const HostRun show = host.Run({"show"});
  EXPECT_EQ(show.exitCode, 0);
  EXPECT_EQ(show.out, ReadBytes(host.UserFile()));
  EXPECT_EQ(host.Run({"show", "--system"}).out, kDefaultFileBytes);
  EXPECT_EQ(host.Run({"list", "--system"}).out, "");

  const HostRun missing = host.Run({"list", "Audio"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "cfghost: " + host.UserFile().u8string() + ": there is no module \"Audio\"\n");
}

TEST(CfghostSettings, InitPreparesTheFileAtTheGivenPath) {
  HostFolder host;
  // The test makes no folder "extra", so init has to create that one level itself. Below, "no" and
  // "such" are both missing, and init refuses.
  const fs::path file = host.App() / "extra" / "Custom.xml";
  const HostRun init = host.Run({"init", file.u8string(), "--system"});
  EXPECT_EQ(init.exitCode, 0) << init.err;
  EXPECT_EQ(ReadBytes(file), kDefaultFileBytes);

  const fs::path unreachable = host.App() / "no" / "such" / "Custom.xml";
  const HostRun failed = host.Run({"init", unreachable.u8string()});
  EXPECT_EQ(failed.exitCode, 4);
  EXPECT_EQ(failed.err, "cfghost: cannot create " + unreachable.u8string() + ": its folder " +
                            unreachable.parent_path().u8string() + " does not exist\n");
  EXPECT_FALSE(fs::exists(unreachable.parent_path()));
  const HostRun verbose = host.Run({"--verbose", "init", unreachable.u8string()});
  EXPECT_EQ(verbose.exitCode, 4);
  // With --verbose the error output may hold more than this line, so the test searches for it
  // instead of comparing the whole text.
  EXPECT_NE(verbose.err.find("Create file failed!\n"), std::string::npos) << verbose.err;
}

// A settings file that an editor saved as "Unicode" is read through the library's conversion,
// shown as the UTF-8 text the service holds, and written in UTF-8 by the next change.
TEST(CfghostSettings, Utf16FileIsReadAndWrittenBackInUtf8) {
  // The second member is handed to Utf16FileInUtf8, so each file is expected back with its own
  // kind of quote.
  const std::pair<std::string, std::string> files[] = {{Bytes(kUtf16LeFile), "\""},
                                                       {Bytes(kUtf16BeFile), "'"}};
  for (const auto& [bytes, quote] : files) {
    HostFolder host;
    const fs::path file = host.WriteBeside("Unicode.xml", bytes);
    const HostRun get = host.RunOn(file, {"get", "N", "P"});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    // é and U+1F600: the second is a surrogate pair in UTF-16 (D83D DE00) and must come out as one
    // four-byte UTF-8 sequence, not as two halves.
    EXPECT_EQ(get.out, "\xC3\xA9\xF0\x9F\x98\x80\n");
    EXPECT_EQ(host.RunOn(file, {"show"}).out, Utf16FileInUtf8(quote, ""));
    // Neither get nor show may convert the file on disk; it stays UTF-16 until set changes
    // something.
    EXPECT_EQ(ReadBytes(file), bytes);
    const HostRun set = host.RunOn(file, {"set", "N", "Q", "1"});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(ReadBytes(file), Utf16FileInUtf8(quote, "<Q>1</Q>\r\n"));
  }
}

// Reading a setting: lookups, the caller's buffer, the size query, names and their limits.
#include <gtest/gtest.h>

#include "support/ServiceFixture.h"
#include "xml/MarkupSTL.h"

namespace {

// A refused name gives this one text, whether it is the module or the item and whether it is null,
// empty, too long or malformed, so a test cannot tell from it which argument was at fault.
const char kBadName[] = "NULL == strModuleName || NULL == strItemName!";

// The tests read type 1, the user document, which holds kBody at the start of each test. The
// system document has no module Net, which the type 0 case relies on.
class ServiceRead : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    StartWith(std::nullopt, SettingsFile(kBody));
  }

  // The value of module/item in the user document, read with a buffer of the size it asks.
  WideString Read(const std::string& module, const std::string& item) {
    // The size counts UTF-16 units including the terminating zero, so an empty value gives 1 and 0
    // means failure alone.
    const uint32_t size = service->GetSysSetting(W(module).c_str(), W(item).c_str(), nullptr, 0, 1);
    if (size == 0) return CFP_WIDE("<failed>");
    // Filled with x, not zeros, so that the check of the last unit proves the service wrote the
    // terminator.
    WideString buffer(size, 'x');
    EXPECT_EQ(service->GetSysSetting(W(module).c_str(), W(item).c_str(), &buffer[0], size, 1),
              size);
    EXPECT_EQ(buffer.back(), 0) << "no terminating zero";
    buffer.pop_back();
    return buffer;
  }

  // Net and net differ in case only, and B stands only in the second Twice, so a lookup that
  // ignores case or merges modules of one name shows up.
  static constexpr const char* kBody =
      "<Net>\r\n"
      "<Port>80</Port>\r\n"
      "<Empty></Empty><Tag/>\r\n"
      "<Nested><x>1</x></Nested>\r\n"
      "<Escaped>a&lt;b&amp;c&gt;d&apos;&quot;</Escaped>\r\n"
      "<Refs>&#65;&#x42;&#x20AC;&#x1F600;</Refs>\r\n"
      "<Odd>&#0; &#xD800; &#x110000; &unknown; a & b</Odd>\r\n"
      "<Cdata>\r\n  <![CDATA[<raw & text>]]></Cdata>\r\n"
      "<Spaced>  two words \r\n</Spaced>\r\n"
      "<Unicode>Gr\xC3\xBC\xC3\x9F\x65</Unicode>\r\n"
      "</Net>\r\n"
      "<net><Port>lower</Port></net>\r\n"
      "<Twice><A>first</A></Twice>\r\n"
      "<Twice><B>second</B></Twice>\r\n"
      "<M\xC3\xBCnze><W\xC3\xA4hrung>\xE2\x82\xAC</W\xC3\xA4hrung></M\xC3\xBCnze>\r\n";
};

}  // namespace

TEST_F(ServiceRead, DecodesTheValueTextAsXmlDefinesIt) {
  struct Case {
    const char* item;
    const char* utf8;
  };
  // A child element's text is not part of the value, so Nested reads as empty. References to no
  // valid character, such as &#xD800; or &#x110000;, stay as written. White space counts in Spaced
  // but is dropped before a CDATA section. The Unicode literal is split because \x9F would take
  // the following e as another hex digit.
  const Case cases[] = {
      {"Port", "80"},
      {"Empty", ""},
      {"Tag", ""},
      {"Nested", ""},
      {"Escaped", "a<b&c>d'\""},
      {"Refs", "AB\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"Odd", "&#0; &#xD800; &#x110000; &unknown; a & b"},
      {"Cdata", "<raw & text>"},
      {"Spaced", "  two words \r\n"},
      {"Unicode",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read("Net", c.item), W(c.utf8)) << c.item;
  EXPECT_EQ(Read("M\xC3\xBCnze", "W\xC3\xA4hrung"), W("\xE2\x82\xAC"));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ServiceRead, CountsUtf16UnitsAndWritesOnlyIntoABufferThatFits) {
  // U+1F600 takes two units: "AB€😀" is 5 units, 6 with the terminating zero.
  EXPECT_EQ(service->GetSysSetting(CFP_WIDE("Net"), CFP_WIDE("Refs"), nullptr, 100, 1), 6u);
  WideChar buffer[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
  // Either a null buffer or a length of 0 makes the call a size query, whatever the other argument
  // is.
  EXPECT_EQ(service->GetSysSetting(CFP_WIDE("Net"), CFP_WIDE("Refs"), buffer, 0, 1), 6u);
  EXPECT_EQ(buffer[0], '#');
  // Five units hold the text but not its zero: the call returns 0 and writes nothing, not even a
  // shortened value.
  EXPECT_EQ(service->GetSysSetting(CFP_WIDE("Net"), CFP_WIDE("Refs"), buffer, 5, 1), 0u);
  EXPECT_EQ(WideString(buffer, 8), WideString(8, '#'));
  EXPECT_EQ(Messages(), (Log{{2, "uiLength is not enough()!"}}));
  EXPECT_EQ(service->GetSysSetting(CFP_WIDE("Net"), CFP_WIDE("Refs"), buffer, 6, 1), 6u);
  EXPECT_EQ(WideString(buffer), W("AB\xE2\x82\xAC\xF0\x9F\x98\x80"));
  // The value and its zero fill units 0 to 5, so unit 6 must keep its mark.
  EXPECT_EQ(buffer[6], '#');

  EXPECT_EQ(service->GetSysSetting(CFP_WIDE("Net"), CFP_WIDE("Empty"), buffer, 1, 1), 1u);
  EXPECT_EQ(buffer[0], 0);
}

TEST_F(ServiceRead, ReportsEachMissingStepAtItsLevel) {
  struct Case {
    const char* module;
    const char* item;
    int32_t type;
    LevelAndMessage expected;
  };
  // A missing module or item is logged at level 3, a type other than 0 and 1 at level 2.
  const Case cases[] = {
      {"Nope", "Port", 1, {3, "FindElem(Nope) or IntoElem() failed!"}},
      {"Net", "Nope", 1, {3, "FindChildElem(Net, Nope) failed!"}},
      {"Net", "port", 1, {3, "FindChildElem(Net, port) failed!"}},
      {"Twice", "B", 1, {3, "FindChildElem(Twice, B) failed!"}},  // only the first module counts
      {"Net", "Port", 0, {3, "FindElem(Net) or IntoElem() failed!"}},
      {"Net", "Port", 2, {2, "FindElem(main) failed!"}},
      {"Net", "Port", -1, {2, "FindElem(main) failed!"}},
  };
  for (const Case& c : cases) {
    host.log.Clear();
    EXPECT_EQ(service->GetSysSetting(W(c.module).c_str(), W(c.item).c_str(), nullptr, 0, c.type),
              0u)
        << c.module << "/" << c.item;
    EXPECT_EQ(Messages(), Log{c.expected}) << c.module << "/" << c.item;
  }
  EXPECT_EQ(Read("net", "Port"), W("lower"));
}

TEST_F(ServiceRead, RefusesMissingOverlongAndMalformedNames) {
  const std::string name260(260, 'n');
  // The limit of 260 applies to UTF-8 bytes: these 87 characters would pass if units were counted.
  std::string euros;  // 87 three-byte characters: 261 bytes
  for (int i = 0; i < 87; ++i) euros += "\xE2\x82\xAC";
  const WideString bad[] = {
      W(""),   W(std::string(261, 'n')), W(euros), W("a b"), W("1st"), W("Port[1]"), W("x/y"),
      W("a=b")};
  for (const WideString& name : bad) {
    host.log.Clear();
    EXPECT_EQ(service->GetSysSetting(name.c_str(), CFP_WIDE("Port"), nullptr, 0, 1), 0u);
    EXPECT_EQ(service->GetSysSetting(CFP_WIDE("Net"), name.c_str(), nullptr, 0, 1), 0u);
    // One record for each of the two calls, so the bad name is refused in either position.
    EXPECT_EQ(Messages(), (Log(2, {2, kBadName})));
  }
  host.log.Clear();
  EXPECT_EQ(service->GetSysSetting(nullptr, CFP_WIDE("Port"), nullptr, 0, 1), 0u);
  EXPECT_EQ(service->GetSysSetting(CFP_WIDE("Net"), nullptr, nullptr, 0, 1), 0u);
  EXPECT_EQ(Messages(), (Log(2, {2, kBadName})));

  // 260 bytes are accepted: the lookup runs and misses.
  host.log.Clear();
  EXPECT_EQ(service->GetSysSetting(W(name260).c_str(), CFP_WIDE("Port"), nullptr, 0, 1), 0u);
  EXPECT_EQ(Messages(), (Log{{3, "FindElem(" + name260 + ") or IntoElem() failed!"}}));
}

TEST_F(ServiceRead, EmptyStoredPathReadsAsNoFile) {
  // The user file has a root other than vexadoc. The read of type 1 then ends at the empty path,
  // and its message says System file for this type too.
  StartWith(SettingsFile(""), "<other/>");
  EXPECT_EQ(service->GetSysSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), nullptr, 0, 1), 0u);
  EXPECT_EQ(Messages(), (Log{{2, "System file is empty!"}}));
}

TEST_F(ServiceRead, ReadsNeverMoveTheStoredDocument) {
  // Repeated because a position left behind by one read could make the next one miss.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Read("Net", "Port"), W("80"));
  CMarkupSTL copy;
  service->GetConfigDoc(1, copy);
  // FindElem searches onward from the current position, so it finds the root only if the copy is
  // not already inside it.
  EXPECT_TRUE(copy.FindElem("vexadoc"));  // still at the top of the document
}

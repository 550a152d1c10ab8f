// Unpaired UTF-16 surrogates in names and values: refused like an overlong name, so that two
// names never become one and a value is never read back other than it was written.
#include <gtest/gtest.h>

#include "support/ServiceFixture.h"
#include "xml/MarkupSTL.h"

namespace {

const char kBadName[] = "NULL == strModuleName || NULL == strItemName!";

// Units with no character: a lone lead, a lone trail, a pair in the wrong order, a lead at
// the end.
const WideString kUnpaired[] = {
    {'M', 0xD800, 'x'}, {'M', 0xDBFF},         {'M', 0xDC00, 'x'},
    {'M', 0xDFFF},      {'M', 0xDC00, 0xD800}, {'M', 0xD83D, 0xD83D, 0xDE00},
};

// What the UTF-8 conversion would make of text: every unpaired surrogate as U+FFFD.
WideString Replaced(const WideString& text) {
  WideString out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    const bool lead = out[i] >= 0xD800 && out[i] <= 0xDBFF;
    const bool trail = out[i] >= 0xDC00 && out[i] <= 0xDFFF;
    if (lead && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) {
      ++i;
    } else if (lead || trail) {
      out[i] = 0xFFFD;
    }
  }
  return out;
}

class ServiceSurrogates : public ServiceFixture {
 protected:
  // The settings that the unpaired names would reach if they were converted: module
  // Replaced(bad) with item I, and module M with item Replaced(bad), each with the value v.
  void WriteReplacedNames() {
    for (const WideString& bad : kUnpaired) {
      const WideString name = Replaced(bad);
      ASSERT_NE(name, bad);
      ASSERT_TRUE(service->SetUserSetting(name.c_str(), CFP_WIDE("I"), CFP_WIDE("v"), 1));
      ASSERT_TRUE(service->SetUserSetting(CFP_WIDE("M"), name.c_str(), CFP_WIDE("v"), 1));
    }
  }
};

}  // namespace

TEST_F(ServiceSurrogates, WriteRefusesUnpairedSurrogateInModuleItemOrValue) {
  const std::string before = ReadBytes(UserFile());
  for (const WideString& bad : kUnpaired) {
    const WideString cases[][3] = {
        {bad, CFP_WIDE("I"), CFP_WIDE("v")},
        {CFP_WIDE("M"), bad, CFP_WIDE("v")},
        {CFP_WIDE("M"), CFP_WIDE("I"), bad},
    };
    for (const auto& c : cases) {
      host.log.Clear();
      EXPECT_FALSE(service->SetUserSetting(c[0].c_str(), c[1].c_str(), c[2].c_str(), 1));
      EXPECT_EQ(Messages(), (Log{{2, kBadName}}));
    }
  }
  EXPECT_EQ(ReadBytes(UserFile()), before);
  CMarkupSTL stored;
  service->GetConfigDoc(1, stored);
  EXPECT_EQ(stored.GetDoc(), before);
}

TEST_F(ServiceSurrogates, ReadRefusesUnpairedSurrogateInModuleOrItemName) {
  WriteReplacedNames();
  for (const WideString& bad : kUnpaired) {
    const WideString cases[][2] = {{bad, CFP_WIDE("I")}, {CFP_WIDE("M"), bad}};
    for (const auto& c : cases) {
      host.log.Clear();
      WideChar buffer[16] = {};
      EXPECT_EQ(service->GetSysSetting(c[0].c_str(), c[1].c_str(), buffer, 16, 1), 0u);
      EXPECT_EQ(buffer[0], 0);
      EXPECT_EQ(Messages(), (Log{{2, kBadName}}));
    }
  }
}

TEST_F(ServiceSurrogates, RemovalRefusesUnpairedSurrogateInModuleOrItemName) {
  WriteReplacedNames();
  const std::string before = ReadBytes(UserFile());
  for (const WideString& bad : kUnpaired) {
    struct Case {
      WideString module;
      const WideChar* item;
    };
    const Case cases[] = {{bad, CFP_WIDE("I")}, {bad, nullptr}, {CFP_WIDE("M"), bad.c_str()}};
    for (const Case& c : cases) {
      host.log.Clear();
      EXPECT_FALSE(service->DelSysSetting(c.module.c_str(), c.item, 1));
      EXPECT_EQ(Messages(), (Log{{2, kBadName}}));
    }
  }
  EXPECT_EQ(ReadBytes(UserFile()), before);
}

// Two components whose module names differ only in an unpaired surrogate once shared one
// module, and the second's write replaced the first's.
TEST_F(ServiceSurrogates, TwoNamesThatDifferInAnUnpairedSurrogateDoNotBecomeOne) {
  const WideString first = {'M', 'o', 'd', 0xD800};
  const WideString second = {'M', 'o', 'd', 0xDBFF};
  EXPECT_FALSE(service->SetUserSetting(first.c_str(), CFP_WIDE("I"), CFP_WIDE("1"), 1));
  EXPECT_FALSE(service->SetUserSetting(second.c_str(), CFP_WIDE("I"), CFP_WIDE("2"), 1));
  EXPECT_EQ(ReadBytes(UserFile()), kDefaultFileBytes);
}

TEST_F(ServiceSurrogates, PairedSurrogatesRoundTripInNamesAndValue) {
  const WideString module = {'M', 0xD83D, 0xDE00};
  const WideString item = {0xD83D, 0xDE00, 'I'};
  const WideString value = {'a', 0xD83D, 0xDE00, 0xDBFF, 0xDFFF, 'b'};
  ASSERT_TRUE(service->SetUserSetting(module.c_str(), item.c_str(), value.c_str(), 1));
  EXPECT_EQ(ReadBytes(UserFile()),
            SettingsFile("<M\xF0\x9F\x98\x80>\r\n"
                         "<\xF0\x9F\x98\x80I>a\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"
                         "b</\xF0\x9F\x98\x80I>\r\n"
                         "</M\xF0\x9F\x98\x80>\r\n"));
  WideChar buffer[16] = {};
  EXPECT_EQ(service->GetSysSetting(module.c_str(), item.c_str(), buffer, 16, 1), value.size() + 1);
  EXPECT_EQ(WideString(buffer), value);
  Restart();
  buffer[0] = 0;
  EXPECT_EQ(service->GetSysSetting(module.c_str(), item.c_str(), buffer, 16, 1), value.size() + 1);
  EXPECT_EQ(WideString(buffer), value);
  EXPECT_TRUE(service->DelSysSetting(module.c_str(), item.c_str(), 1));
  EXPECT_EQ(ReadBytes(UserFile()), SettingsFile("<M\xF0\x9F\x98\x80>\r\n</M\xF0\x9F\x98\x80>\r\n"));
}

// Removing a setting: exact file bytes, and a removal that reaches the stored document too.
#include <gtest/gtest.h>

#include "support/ServiceFixture.h"

namespace {

// One message serves for a missing, an empty, an overlong and a malformed name, of the module or
// of the item.
const char kBadName[] = "NULL == strModuleName || NULL == strItemName!";
// Host is stored escaped: its seven bytes in the file are the three characters a<b when read, so
// its size is 4 with the terminator.
const std::string kPortAndHost = "<Net>\r\n<Port>80</Port>\r\n<Host>a&lt;b</Host>\r\n</Net>\r\n";

// Each test starts with Net only in the user document; the system document holds the default
// bytes, so the same names are not found under type 0.
class ServiceDelete : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    StartWith(kDefaultFileBytes, SettingsFile(kPortAndHost));
  }
  bool Del(const std::string& module, const std::string& item, int32_t type = 1) {
    return service->DelSysSetting(W(module).c_str(), W(item).c_str(), type);
  }
  // With no buffer the read returns the size it needs, terminator included: 3 for "80". A result
  // of 0 is a failed read, which also logs a message, so the log has to be compared or cleared
  // with that in mind.
  uint32_t Size(const std::string& module, const std::string& item) {
    return service->GetSysSetting(W(module).c_str(), W(item).c_str(), nullptr, 0, 1);
  }
};

}  // namespace

TEST_F(ServiceDelete, CutsTheElementAndTheLineEndAfterIt) {
  struct Case {
    const char* item;
    std::string body;
  };
  const Case cases[] = {
      {"Host", "<Net>\r\n<Port>80</Port>\r\n</Net>\r\n"},
      {"Port", "<Net>\r\n<Host>a&lt;b</Host>\r\n</Net>\r\n"},
  };
  for (const Case& c : cases) {
    // Both items are put back for each case; the last case then leaves Host alone, which the
    // removal after the loop relies on to empty the module.
    StartWith(kDefaultFileBytes, SettingsFile(kPortAndHost));
    EXPECT_TRUE(Del("Net", c.item)) << c.item;
    EXPECT_EQ(ReadBytes(UserFile()), SettingsFile(c.body)) << c.item;
  }
  EXPECT_TRUE(Del("Net", "Host"));
  EXPECT_EQ(ReadBytes(UserFile()), SettingsFile("<Net>\r\n</Net>\r\n"));  // the module stays
  EXPECT_TRUE(Messages().empty());
}

// An empty and a null item name both mean the whole module. Its line end goes with it, so the file
// matches the default byte for byte.
TEST_F(ServiceDelete, WholeModuleWithoutItemNameLeavesTheDefaultBytes) {
  EXPECT_TRUE(Del("Net", ""));
  EXPECT_EQ(ReadBytes(UserFile()), kDefaultFileBytes);
  StartWith(kDefaultFileBytes, SettingsFile(kPortAndHost));
  EXPECT_TRUE(service->DelSysSetting(CFP_WIDE("Net"), nullptr, 1));
  EXPECT_EQ(ReadBytes(UserFile()), kDefaultFileBytes);
}

TEST_F(ServiceDelete, RemovedSettingStaysRemovedInMemoryAndInTheFile) {
  ASSERT_TRUE(Del("Net", "Host"));
  EXPECT_EQ(Size("Net", "Host"), 0u);
  EXPECT_EQ(Messages(), (Log{{3, "FindChildElem(Net, Host) failed!"}}));

  // The next write starts from the stored document: the removed item does not come back.
  ASSERT_TRUE(service->SetUserSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), CFP_WIDE("443"), 1));
  EXPECT_EQ(ReadBytes(UserFile()), SettingsFile("<Net>\r\n<Port>443</Port>\r\n</Net>\r\n"));

  // The failed read above has left its level 3 message in the log; the second removal must be seen
  // to add only its own, at level 2.
  host.log.Clear();
  EXPECT_FALSE(Del("Net", "Host"));
  EXPECT_EQ(Messages(), (Log{{2, "FindChildElem() failed!"}}));
}

TEST_F(ServiceDelete, OnlyTheFirstOfTwoSameNamedItemsGoes) {
  StartWith(kDefaultFileBytes, SettingsFile("<Net><A>1</A><A>2</A></Net>\r\n"));
  EXPECT_TRUE(Del("Net", "A"));
  EXPECT_EQ(ReadBytes(UserFile()), SettingsFile("<Net><A>2</A></Net>\r\n"));
  // One character and the terminator: the second A is now the one that a read finds.
  EXPECT_EQ(Size("Net", "A"), 2u);
}

TEST_F(ServiceDelete, ReportsWhatIsMissingAndChangesNothing) {
  struct Case {
    std::string module, item;
    int32_t type;
    LevelAndMessage expected;
  };
  // Names are compared with their case, so "net" is not Net. Type 0 selects the system document,
  // which has a root but no Net, and the child search fails; type 2 selects no document, and the
  // search fails already at the root. A name of 261 bytes is one over the limit.
  const Case cases[] = {
      {"Net", "Nope", 1, {2, "FindChildElem() failed!"}},
      {"Nope", "", 1, {2, "FindChildElem() failed!"}},
      {"net", "Port", 1, {2, "FindChildElem() failed!"}},
      {"Net", "Port", 0, {2, "FindChildElem() failed!"}},
      {"Net", "Port", 2, {2, "FindElem() failed!"}},
      {"", "Port", 1, {2, kBadName}},
      {std::string(261, 'm'), "", 1, {2, kBadName}},
      {"Net", std::string(261, 'i'), 1, {2, kBadName}},
      {"Net", "a b", 1, {2, kBadName}},
  };
  const std::string file = ReadBytes(UserFile());
  for (const Case& c : cases) {
    host.log.Clear();
    EXPECT_FALSE(Del(c.module, c.item, c.type)) << c.module << "/" << c.item;
    EXPECT_EQ(Messages(), Log{c.expected}) << c.module << "/" << c.item;
  }
  host.log.Clear();
  EXPECT_FALSE(service->DelSysSetting(nullptr, nullptr, 1));
  EXPECT_EQ(Messages(), (Log{{2, kBadName}}));
  EXPECT_EQ(ReadBytes(UserFile()), file);
  EXPECT_EQ(Size("Net", "Port"), 3u);
}

// The longest name accepted, one byte below the refused 261. Removing the new module cuts exactly
// what the write added, so the earlier bytes return.
TEST_F(ServiceDelete, Accepts260ByteNames) {
  const std::string module(260, 'm');
  ASSERT_TRUE(service->SetUserSetting(W(module).c_str(), CFP_WIDE("i"), CFP_WIDE("v"), 1));
  EXPECT_TRUE(Del(module, ""));
  EXPECT_EQ(ReadBytes(UserFile()), SettingsFile(kPortAndHost));
}

TEST_F(ServiceDelete, ReadOnlyFileIsNotTouched) {
  MakeReadOnly(UserFile());
  EXPECT_FALSE(Del("Net", "Host"));
  // A removal that cannot be saved logs the same message as one that finds no element.
  EXPECT_EQ(Messages(), (Log{{2, "FindChildElem() failed!"}}));
  EXPECT_TRUE(IsReadOnly(UserFile()));
  EXPECT_EQ(ReadBytes(UserFile()), SettingsFile(kPortAndHost));
  EXPECT_EQ(Size("Net", "Host"), 4u);  // still in memory: the removal did not happen
}

// The system file has a foreign root and is not loaded, so type 0 has no stored path. The null
// names would log kBadName if they were checked first.
TEST_F(ServiceDelete, EmptyStoredPathIsCheckedBeforeTheNames) {
  StartWith("<other/>", SettingsFile(kPortAndHost));
  EXPECT_FALSE(service->DelSysSetting(nullptr, nullptr, 0));
  EXPECT_EQ(Messages(), (Log{{2, "System file is empty!"}}));
}

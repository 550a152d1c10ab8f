// Preparing and loading the settings files: at start-up, through InitSysConfigFile and
// InitSysFile.
#include <gtest/gtest.h>

#include "support/LoadedPlugin.h"
#include "support/ServiceFixture.h"

namespace {

// These three bytes make a file non-empty without giving it any document, so the preparation does
// not fill it and the loader then fails on it.
const std::string kBom = "\xEF\xBB\xBF";
// Well-formed, but with a root the service does not take. A file like this is neither loaded nor
// rebuilt, which is how the tests below get a running service with an unloaded document.
const std::string kOtherRoot = "<settings>\r\n</settings>";

class ServicePrepare : public ServiceFixture {
 protected:
  // Reads Net/Port from a document, to show that it is loaded.
  uint32_t ReadPort(int32_t type) {
    // With no buffer the call returns the size the value needs, its terminator included: "80"
    // gives 3. It gives 0 when the item is missing and also when the document is not loaded, so a
    // test that must tell these apart checks the log too.
    return service->GetSysSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), nullptr, 0, type);
  }
};

}  // namespace

TEST_F(ServicePrepare, FirstStartCreatesBothFilesWithTheDefaultBytes) {
  // Pins the length of the default content itself; the comparisons below only show that the files
  // match the constant.
  EXPECT_EQ(kDefaultFileBytes.size(), 64u);
  EXPECT_EQ(ReadBytes(SysFile()), kDefaultFileBytes);
  EXPECT_EQ(ReadBytes(UserFile()), kDefaultFileBytes);
  EXPECT_EQ(fs::path(service->GetConfigFilePath(0)), SysFile());
  EXPECT_EQ(fs::path(service->GetConfigFilePath(1)), UserFile());
  EXPECT_TRUE(Messages().empty());  // construction runs before the host is handed over
}

TEST_F(ServicePrepare, FillsAnEmptyFileAndLeavesAFileWithContent) {
  StartWith(std::string(), std::nullopt);
  EXPECT_EQ(ReadBytes(SysFile()), kDefaultFileBytes);
  // Laid out unlike the service's own output, which puts Net and Port on separate lines, so equal
  // bytes after the start show that loading does not rewrite the file.
  const std::string withPort = SettingsFile("<Net><Port>80</Port></Net>\r\n");
  StartWith(std::nullopt, withPort);
  EXPECT_EQ(ReadBytes(UserFile()), withPort);
  EXPECT_EQ(ReadPort(1), 3u);
}

// An empty file is filled at start whatever exists beside it (one left by a first start on a
// full disk, say), so that its settings can be loaded.
TEST_F(ServicePrepare, EmptySystemFileBesideAUserFileIsFilled) {
  StartWith(std::string(), kDefaultFileBytes);
  EXPECT_EQ(ReadBytes(SysFile()), kDefaultFileBytes);
  EXPECT_EQ(fs::path(service->GetConfigFilePath(0)), SysFile());
}

TEST_F(ServicePrepare, ByteOrderMarkOnlySystemFileStaysAndIsNotLoaded) {
  StartWith(kBom, std::nullopt);
  EXPECT_EQ(ReadBytes(SysFile()), kBom);
  // A document that failed to load at start has no stored path, even though its file is still
  // there.
  EXPECT_EQ(service->GetConfigFilePath(0), "");
  EXPECT_EQ(ReadBytes(UserFile()), kDefaultFileBytes);
  EXPECT_EQ(ReadPort(0), 0u);
  // This entry comes from the read above, which finds no stored path for the system document.
  EXPECT_EQ(Messages(), (Log{{2, "System file is empty!"}}));
}

TEST_F(ServicePrepare, UnloadableUserFileIsKeptBesideItsRebuiltDefault) {
  for (const std::string& bytes : {kBom, std::string("plain text"), std::string("<a><b></a>")}) {
    // Each round begins with a cleared folder, so the copy gets the plain ".corrupt" name every
    // time; with an earlier copy left there it would get a numbered one.
    StartWith(std::nullopt, bytes);
    EXPECT_EQ(ReadBytes(UserFile()), kDefaultFileBytes) << bytes;
    EXPECT_EQ(ReadBytes(UserFile().string() + ".corrupt"), bytes);
    EXPECT_EQ(fs::path(service->GetConfigFilePath(1)), UserFile());
  }
}

TEST_F(ServicePrepare, KeptUserFileIsNamedInTheLog) {
  // The document has to be unloaded here, because InitSysFile on a loaded one only reports that
  // and never looks at the broken file.
  StartWith(std::nullopt, kOtherRoot);  // not loaded, and not rebuilt: its root is another
  WriteBytes(UserFile(), "<broken");
  EXPECT_TRUE(service->InitSysFile(ToWide(UserFile()).c_str(), 1));
  const std::string kept = UserFile().string() + ".corrupt";
  EXPECT_EQ(Messages(), (Log{{2, "User file cannot be loaded, kept as " + kept + "!"}}));
  EXPECT_EQ(ReadBytes(kept), "<broken");
  EXPECT_EQ(ReadBytes(UserFile()), kDefaultFileBytes);
}

TEST_F(ServicePrepare, LaterUnloadableUserFilesAreKeptUnderNewNames) {
  const std::string kept = UserFile().string() + ".corrupt";
  StartWith(std::nullopt, "first");
  StartWith(std::nullopt, std::nullopt);
  WriteBytes(kept, "first");  // StartWith cleared the folder; the earlier copy is back
  WriteBytes(UserFile(), "second");
  // Unlike StartWith, this leaves the files in place, so the loader meets both the broken file and
  // the name already taken.
  Restart();
  EXPECT_EQ(ReadBytes(kept), "first");
  EXPECT_EQ(ReadBytes(kept + "-2"), "second");
  EXPECT_EQ(ReadBytes(UserFile()), kDefaultFileBytes);
  EXPECT_EQ(Messages(), (Log{{2, "User file cannot be loaded, kept as " + kept + "-2!"}}));
}

TEST_F(ServicePrepare, UserFileThatCannotBeKeptIsNotRebuilt) {
  StartWith(std::nullopt, kOtherRoot);
  WriteBytes(UserFile(), "<broken");
  const std::string kept = UserFile().string() + ".corrupt";
  WriteBytes(kept, "older");
  // Together with the plain name this takes all 1000 names the service tries: ".corrupt", then
  // "-2" up to "-1000". With none free, the broken file has to stay as it is, since a rebuild
  // would destroy its only copy.
  for (int n = 2; n <= 1000; ++n) WriteBytes(kept + "-" + std::to_string(n), "older");
  EXPECT_FALSE(service->InitSysFile(ToWide(UserFile()).c_str(), 1));
  EXPECT_EQ(Messages(),
            (Log{{2, "User file cannot be loaded and cannot be kept as " + kept + "-1000!"}}));
  EXPECT_EQ(ReadBytes(UserFile()), "<broken");
  EXPECT_EQ(ReadBytes(kept), "older");
  EXPECT_EQ(ReadBytes(kept + "-1000"), "older");
}

TEST_F(ServicePrepare, ZeroByteUserFileLeavesNoCorruptCopy) {
  // An empty file is filled by the preparation already; the loader never sees it empty.
  StartWith(std::nullopt, std::string());
  EXPECT_EQ(ReadBytes(UserFile()), kDefaultFileBytes);
  EXPECT_FALSE(fs::exists(UserFile().string() + ".corrupt"));
}

TEST_F(ServicePrepare, UserFileWithAnotherRootIsLeftAndNotLoaded) {
  StartWith(std::nullopt, kOtherRoot);
  EXPECT_EQ(ReadBytes(UserFile()), kOtherRoot);
  EXPECT_EQ(service->GetConfigFilePath(1), "");
  EXPECT_EQ(fs::path(service->GetConfigFilePath(0)), SysFile());  // the other file still loads
  EXPECT_EQ(ReadPort(0), 0u);
  // Zero here means something else than for an unloaded document: the system file did load, but
  // its default content has no Net, and the entry has level 3 instead of 2.
  EXPECT_EQ(Messages(), (Log{{3, "FindElem(Net) or IntoElem() failed!"}}));
  EXPECT_FALSE(fs::exists(UserFile().string() + ".corrupt"));
}

TEST_F(ServicePrepare, InitSysConfigFileLogsWhatFailsOnAnUnloadedDocument) {
  StartWith(kOtherRoot, std::nullopt);  // the system document stays unloaded
  TempFolder temp;
  struct Case {
    fs::path path;
    Log expected;
  };
  // The first path fails while the file is being created, as two folder levels are missing. The
  // second file exists and passes the preparation, then fails to load because of its root.
  const Case cases[] = {
      {temp.path() / "missing" / "sub" / "Sys.xml", {{2, "Create file failed!"}}},
      {SysFile(), {{2, "Init System file failed!"}}},
  };
  for (const Case& c : cases) {
    host.log.Clear();
    EXPECT_FALSE(service->InitSysConfigFile(ToWide(c.path).c_str(), 0)) << c.path;
    EXPECT_EQ(Messages(), c.expected) << c.path;
  }
  EXPECT_FALSE(fs::exists(temp.path() / "missing"));  // only the last folder level is made
}

TEST_F(ServicePrepare, InitSysConfigFileRefusesMissingAndOverlongPaths) {
  EXPECT_FALSE(service->InitSysConfigFile(nullptr, 1));
  EXPECT_FALSE(service->InitSysConfigFile(CFP_WIDE(""), 1));
  // One character over the longest accepted path, which the next test uses.
  const WideString overlong(261, 'p');
  EXPECT_FALSE(service->InitSysConfigFile(overlong.c_str(), 1));
  // Three equal entries, one for each refused call; the text says "System" although the type asked
  // for is the user file.
  EXPECT_EQ(Messages(), (Log(3, {2, "System file is empty!"})));
}

TEST_F(ServicePrepare, InitSysConfigFileTakesA260CharacterPath) {
  StartWith(kOtherRoot, std::nullopt);
  TempFolder temp;
  // Appending an empty name adds the separator, so base counts it and the += below extends the
  // file name directly.
  fs::path path = temp.path() / "";
  const size_t base = ToWide(path).size();
  // Fills the path up to exactly 260 wide characters: with a base of 20, 236 letters and the 4 of
  // ".xml".
  path += std::string(260 - base - 4, 'n') + ".xml";
  ASSERT_EQ(ToWide(path).size(), 260u);
  EXPECT_TRUE(service->InitSysConfigFile(ToWide(path).c_str(), 0));
  EXPECT_EQ(ReadBytes(path), kDefaultFileBytes);
  EXPECT_EQ(fs::path(service->GetConfigFilePath(0)), path);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ServicePrepare, SecondLoadReportsLoadedAndKeepsTheDocument) {
  ASSERT_TRUE(service->SetUserSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), CFP_WIDE("80"), 1));
  // Without its file, the next call shows that the preparation still runs for a loaded document
  // while the loading is skipped.
  fs::remove(UserFile());
  host.log.Clear();
  EXPECT_TRUE(service->InitSysConfigFile(ToWide(UserFile()).c_str(), 1));
  EXPECT_TRUE(service->InitSysFile(ToWide(SysFile()).c_str(), 0));
  EXPECT_EQ(Messages(),
            (Log{{4, "User file has been inited!"}, {4, "System file has been inited!"}}));
  EXPECT_EQ(ReadBytes(UserFile()), kDefaultFileBytes);  // recreated on disk...
  EXPECT_EQ(ReadPort(1), 3u);                           // ...while memory keeps its document
}

TEST_F(ServicePrepare, OtherTypeCodesPrepareTheFileButLoadNothing) {
  TempFolder temp;
  const fs::path path = temp.path() / "Other.xml";
  // The first round creates the file, the second finds it with content and leaves it; neither code
  // stands for a document that could be loaded.
  for (int32_t type : {2, 5}) {
    host.log.Clear();
    EXPECT_FALSE(service->InitSysConfigFile(ToWide(path).c_str(), type));
    EXPECT_EQ(Messages(), (Log{{2, "Init System file failed!"}}));
    EXPECT_FALSE(service->InitSysFile(ToWide(path).c_str(), type));
  }
  EXPECT_EQ(ReadBytes(path), kDefaultFileBytes);
  EXPECT_EQ(fs::path(service->GetConfigFilePath(1)), UserFile());
}

TEST_F(ServicePrepare, MissingUserFolderIsCreatedWhenTheSystemFileExists) {
  StartWith(kDefaultFileBytes, std::nullopt);
  EXPECT_EQ(ReadBytes(UserFile()), kDefaultFileBytes);
  EXPECT_EQ(ReadBytes(SysFile()), kDefaultFileBytes);
}

// Only a file that is then written has its marks changed.
TEST_F(ServicePrepare, ReadOnlySystemFileIsLoadedAndKeepsItsMarkWhileTheUserFileIsMissing) {
  // Done step by step instead of through StartWith, because the mark must be set after the file is
  // written and before the service starts.
  Stop();
  RemoveSettingsFiles();
  WriteBytes(SysFile(), kDefaultFileBytes);
  MakeReadOnly(SysFile());
  Start();
  EXPECT_TRUE(IsReadOnly(SysFile()));
  EXPECT_EQ(ReadBytes(SysFile()), kDefaultFileBytes);
  EXPECT_EQ(fs::path(service->GetConfigFilePath(0)), SysFile());
}

// Construction runs before any host object is handed over; what it has to say reaches the
// first host object, once, in order.
TEST_F(ServicePrepare, ConstructionMessagesReachTheFirstHostObjectOnce) {
  Stop();
  RemoveSettingsFiles();
  WriteBytes(SysFile(), kBom);
  fs::create_directories(UserFolder());
  WriteBytes(UserFile(), "garbage");
  host.log.Clear();
  plugin = LoadCreatePlugin()();
  void* out = nullptr;
  ASSERT_TRUE(plugin->GetInterface(0x4000, &out));  // no host object yet
  service = static_cast<IConfigFileService*>(out);
  plugin->SetHost(&host);
  // Handing over the host delivers nothing by itself; the messages wait for the next GetInterface,
  // and the one after that must not repeat them.
  EXPECT_TRUE(Messages().empty());
  ASSERT_TRUE(plugin->GetInterface(0x4000, &out));
  const std::string kept = UserFile().string() + ".corrupt";
  // The system file is handled before the user file, and only the user file is set aside and
  // rebuilt.
  const Log construction{{2, "Init System file failed!"},
                         {2, "User file cannot be loaded, kept as " + kept + "!"}};
  EXPECT_EQ(Messages(), construction);
  ASSERT_TRUE(plugin->GetInterface(0x4000, &out));
  EXPECT_EQ(Messages(), construction);
  EXPECT_EQ(ReadBytes(kept), "garbage");
}

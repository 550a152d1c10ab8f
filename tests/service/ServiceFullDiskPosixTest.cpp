// A full disk for real: a small tmpfs that the settings file is moved onto. Every write and
// removal that no longer fits fails with its message and leaves file and memory whole; the next
// one that fits succeeds; a file that cannot be filled at start is no file of the service.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "support/ServiceFixture.h"
#include "xml/MarkupSTL.h"

namespace {

class ServiceFullDisk : public ServiceFixture {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    disk = temp.path() / "disk";
    fs::create_directory(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=128k") != 0)
      GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
    mounted = true;
    ServiceFixture::SetUp();
  }
  void TearDown() override {
    ServiceFixture::TearDown();
    if (mounted) umount(disk.c_str());
  }

  std::string Memory() {
    CMarkupSTL doc;
    service->GetConfigDoc(1, doc);
    return doc.GetDoc();
  }
  // Fills the disk with a file of its own until no byte more fits.
  void FillDisk() {
    const std::string block(4096, 'f');
    for (int i = 0;; ++i) {
      std::FILE* filler = std::fopen((disk / ("filler" + std::to_string(i))).c_str(), "wb");
      if (filler == nullptr) break;
      const size_t written = std::fwrite(block.data(), 1, block.size(), filler);
      if (std::fclose(filler) != 0 || written < block.size()) break;
    }
  }
  void FreeDisk() {
    for (const auto& entry : fs::directory_iterator(disk))
      if (entry.path().filename().string().rfind("filler", 0) == 0) fs::remove(entry.path());
  }
  bool NothingBesideTheFile() {
    for (const auto& entry : fs::directory_iterator(disk)) {
      const std::string name = entry.path().filename().string();
      if (name != "UserSetting.xml" && name != "UserSetting.xml.lock" &&
          name.rfind("filler", 0) != 0)
        return false;
    }
    return true;
  }

  TempFolder temp;
  fs::path disk;
  bool mounted = false;
};

}  // namespace

TEST_F(ServiceFullDisk, RefusedWritesAndRemovalsLeaveFileAndMemoryWhole) {
  const fs::path file = disk / "UserSetting.xml";
  ASSERT_TRUE(service->InitSysConfigFile(ToWide(file).c_str(), 1));
  ASSERT_TRUE(service->SetUserSetting(CFP_WIDE("M"), CFP_WIDE("First"), CFP_WIDE("1"), 1));
  FillDisk();
  const WideString value(250, 'v');
  int refused = 0;
  for (int i = 0; i < 40; ++i) {
    const std::string before = ReadBytes(file);
    host.log.Clear();
    const WideString item = W("I" + std::to_string(i));
    if (service->SetUserSetting(CFP_WIDE("M"), item.c_str(), value.c_str(), 1)) continue;
    ++refused;
    EXPECT_EQ(Messages(), (Log{{2, "Save() failed !"}}));
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(Memory(), before);
    EXPECT_TRUE(NothingBesideTheFile());
  }
  EXPECT_GT(refused, 0);
  const std::string before = ReadBytes(file);
  host.log.Clear();
  EXPECT_FALSE(service->DelSysSetting(CFP_WIDE("M"), CFP_WIDE("First"), 1));
  EXPECT_EQ(Messages(), (Log{{2, "FindChildElem() failed!"}}));
  EXPECT_EQ(ReadBytes(file), before);
  EXPECT_EQ(Memory(), before);
  FreeDisk();
  EXPECT_TRUE(service->DelSysSetting(CFP_WIDE("M"), CFP_WIDE("First"), 1));
  EXPECT_TRUE(service->SetUserSetting(CFP_WIDE("M"), CFP_WIDE("Fits"), value.c_str(), 1));
  EXPECT_EQ(Memory(), ReadBytes(file));
  EXPECT_TRUE(NothingBesideTheFile());
  std::cout << refused << " of 40 writes refused on the full disk\n";
}

// Moving the user file onto a full disk: the new file cannot be filled, the move fails, and the
// service keeps its old file; no empty or partial file is left at the new path (a new file
// appears whole), and the move succeeds once there is room.
TEST_F(ServiceFullDisk, FileThatCannotBeFilledIsNotTakenOn) {
  FillDisk();
  const fs::path file = disk / "UserSetting.xml";
  host.log.Clear();
  EXPECT_FALSE(service->InitSysConfigFile(ToWide(file).c_str(), 1));
  EXPECT_EQ(Messages(), (Log{{2, "Write file failed!"}}));
  EXPECT_EQ(fs::path(service->GetConfigFilePath(1)), UserFile());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(disk / "UserSetting.xml.tmp"));
  FreeDisk();
  EXPECT_TRUE(service->InitSysConfigFile(ToWide(file).c_str(), 1));
  EXPECT_EQ(ReadBytes(file), kDefaultFileBytes);
}

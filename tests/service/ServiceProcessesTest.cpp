// Several real processes on one settings file: this test is a running host, and copies of
// cfghost beside it change the same files at the same time. Nothing any of them writes is lost.
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <thread>

#include "support/ProgramRun.h"
#include "support/ServiceFixture.h"

namespace {

class ServiceProcesses : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    const fs::path built = fs::u8path(CFGHOST_PATH);
    cfghost = AppFolder() / built.filename();
    fs::remove(cfghost);  // mingw's copy_file does not overwrite
    fs::copy_file(built, cfghost);
  }
  int Cfghost(const std::vector<std::string>& arguments) {
    return RunProgram(cfghost, arguments, output.path()).exitCode;
  }
  bool Set(const std::string& module, const std::string& item, const std::string& value) {
    return service->SetUserSetting(W(module).c_str(), W(item).c_str(), W(value).c_str(), 1);
  }
  WideString Get(const std::string& module, const std::string& item) {
    WideChar buffer[64] = {};
    service->GetSysSetting(W(module).c_str(), W(item).c_str(), buffer, 64, 1);
    return buffer;
  }

  void ConcurrentHostsKeepEveryWrite();

  fs::path cfghost;
  TempFolder output;
};

// Writes of this host and of cfghost processes at once; every one is kept.
void ServiceProcesses::ConcurrentHostsKeepEveryWrite() {
  const int kProcesses = 4, kWrites = 15;
  std::vector<std::thread> hosts;
  std::atomic<int> failed{0};
  for (int p = 0; p < kProcesses; ++p)
    hosts.emplace_back([&, p] {
      for (int i = 0; i < kWrites; ++i)
        if (Cfghost({"set", "P" + std::to_string(p), "I" + std::to_string(i), "v"}) != 0) ++failed;
    });
  for (int i = 0; i < kWrites; ++i) EXPECT_TRUE(Set("Self", "I" + std::to_string(i), "v"));
  for (std::thread& host : hosts) host.join();
  EXPECT_EQ(failed, 0);
  ASSERT_TRUE(Set("Self", "Last", "v"));  // loads what the others wrote
  int kept = 0;
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kWrites; ++i)
      kept += Get("P" + std::to_string(p), "I" + std::to_string(i)) == W("v");
  for (int i = 0; i < kWrites; ++i) kept += Get("Self", "I" + std::to_string(i)) == W("v");
  EXPECT_EQ(kept, (kProcesses + 1) * kWrites);
  std::cout << kProcesses << " cfghost processes x " << kWrites << " writes and this host's "
            << kWrites << ": " << kept << " of " << (kProcesses + 1) * kWrites << " kept\n";
  const std::string file = ReadBytes(UserFile());
  EXPECT_NE(file.find("<P3>\r\n<I0>v</I0>\r\n"), std::string::npos);
  EXPECT_EQ(file.find("<Self>"), file.rfind("<Self>"));  // one module element each
}

}  // namespace

TEST_F(ServiceProcesses, ConcurrentHostsKeepEveryWrite) { ConcurrentHostsKeepEveryWrite(); }

// Where no lock file can be opened (a folder stands in its place), the processes lock the
// settings file itself, and still no write is lost.
TEST_F(ServiceProcesses, ConcurrentHostsKeepEveryWriteWithoutALockFile) {
  fs::remove(UserFile().string() + ".lock");
  fs::create_directory(UserFile().string() + ".lock");
  ConcurrentHostsKeepEveryWrite();
  fs::remove(UserFile().string() + ".lock");
}

TEST_F(ServiceProcesses, CfghostChangesWhileThisHostRunsAllSurvive) {
  ASSERT_TRUE(Set("Net", "A", "1"));
  ASSERT_EQ(Cfghost({"set", "Net", "B", "2"}), 0);
  ASSERT_TRUE(Set("Net", "C", "3"));
  ASSERT_EQ(Cfghost({"del", "Net", "A"}), 0);
  ASSERT_TRUE(Set("Net", "D", "4"));
  EXPECT_EQ(ReadBytes(UserFile()),
            SettingsFile("<Net>\r\n<B>2</B>\r\n<C>3</C>\r\n<D>4</D>\r\n</Net>\r\n"));
  EXPECT_EQ(Get("Net", "A"), WideString());
  EXPECT_EQ(Get("Net", "B"), W("2"));
}

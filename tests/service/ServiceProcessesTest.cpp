// Several real processes on one settings file: this test is a running host, and copies of
// cfghost beside it change the same files at the same time. Nothing any of them writes is lost.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include "support/ProgramRun.h"
#include "support/ServiceFixture.h"

namespace {

// What the in-place writer below writes over the user file; it removes the order when done.
const char kInPlaceOrder[] = "in-place-order.bin";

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

// The other process of the test below: writes the bytes of its order over the user file, in
// place, as a program that rewrites its part of a file does. Skipped without an order.
TEST(InPlaceWriterChild, WritesItsOrderOverTheUserFile) {
  const fs::path order = ServiceFixture::AppFolder() / kInPlaceOrder;
  if (!fs::exists(order)) GTEST_SKIP() << "runs as the other process of a test only";
  const std::string bytes = ReadBytes(order);
  std::fstream file(ServiceFixture::UserFile(), std::ios::in | std::ios::out | std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.flush());
  fs::remove(order);
}

// A change of the same size that another process writes in place right after a save, within
// the tick of the clock that stamps the file's times, or later, is seen by the next write:
// the file's identity is trusted only once its times are older than that tick.
TEST_F(ServiceProcesses, SameSizeChangeInPlaceAfterASaveIsSeen) {
  const fs::path self = AppFolder() / TEST_PROGRAM_NAME;
  for (const int pauseMs : {0, 100}) {
    ASSERT_TRUE(Set("Net", "Port", "81"));
    const std::string changed = SettingsFile("<Net>\r\n<Port>82</Port>\r\n</Net>\r\n");
    ASSERT_EQ(ReadBytes(UserFile()).size(), changed.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    WriteBytes(AppFolder() / kInPlaceOrder, changed);
    const HostRun writer =
        RunProgram(self, {"--gtest_filter=InPlaceWriterChild.*", "--gtest_brief=1"}, output.path());
    ASSERT_EQ(writer.exitCode, 0) << writer.out << writer.err;
    ASSERT_FALSE(fs::exists(AppFolder() / kInPlaceOrder)) << writer.out;
    ASSERT_EQ(ReadBytes(UserFile()), changed);
    host.log.Clear();
    EXPECT_TRUE(Set("Net", "Mode", "m")) << pauseMs;
    EXPECT_EQ(Messages(), (Log{{4, "User file changed on disk, reloaded!"}})) << pauseMs;
    EXPECT_EQ(ReadBytes(UserFile()),
              SettingsFile("<Net>\r\n<Port>82</Port>\r\n<Mode>m</Mode>\r\n</Net>\r\n"))
        << pauseMs;
    EXPECT_EQ(Get("Net", "Port"), W("82")) << pauseMs;
    ASSERT_TRUE(service->DelSysSetting(CFP_WIDE("Net"), CFP_WIDE("Mode"), 1));
  }
}

// A log service that calls back into the service from inside a message: a write from inside a
// read's message, a read and a write from inside a write's message. Each call returns what it
// returns outside, the records keep their order, and no call waits for another.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/Deadline.h"
#include "support/ServiceFixture.h"

namespace {

const char kBody[] = "<Net>\r\n<Port>80</Port>\r\n</Net>\r\n";

// Records every message and, for the first one that equals trigger, runs the callback.
class CallingBackLog : public ILogService {
 public:
  void Release() override {}
  int32_t QueryStatus() override { return 0; }
  int32_t WriteLog(int32_t, const char*, const char*, int32_t, const char* message) override {
    messages.push_back(message);
    if (message == trigger && callback) {
      const std::function<void()> once = std::move(callback);
      callback = nullptr;
      once();
    }
    return 0;
  }
  std::string trigger;
  std::function<void()> callback;
  std::vector<std::string> messages;
};

class CallingBackHost : public IPluginHost {
 public:
  void Release() override {}
  int32_t QueryStatus() override { return 0; }
  int32_t QueryService(const char*, int32_t, void** out) override {
    *out = static_cast<ILogService*>(&log);
    return 1;
  }
  CallingBackLog log;
};

class ServiceCallback : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    StartWith(std::nullopt, SettingsFile(kBody));
    plugin->SetHost(&callingBack);
    void* out = nullptr;
    plugin->GetInterface(0x4000, &out);  // hands the host over to the service
  }

  WideString Read(const WideChar* module, const WideChar* item) {
    WideChar value[16] = {};
    if (service->GetSysSetting(module, item, value, 16, 1) == 0) return CFP_WIDE("<failed>");
    return value;
  }

  CallingBackHost callingBack;
};

TEST_F(ServiceCallback, WriteFromInsideAReadsMessage) {
  callingBack.log.trigger = "FindChildElem(Net, Host) failed!";
  bool written = false;
  callingBack.log.callback = [&] {
    written = service->SetUserSetting(CFP_WIDE("Net"), CFP_WIDE("Host"), CFP_WIDE("h"), 1);
  };
  ASSERT_TRUE(FinishesWithin(std::chrono::seconds(20), [&] {
    EXPECT_EQ(service->GetSysSetting(CFP_WIDE("Net"), CFP_WIDE("Host"), nullptr, 0, 1), 0u);
  })) << "the write inside the read's message waits for the read";
  EXPECT_TRUE(written);
  EXPECT_EQ(Read(CFP_WIDE("Net"), CFP_WIDE("Host")), CFP_WIDE("h"));
  EXPECT_EQ(ReadBytes(UserFile()),
            SettingsFile("<Net>\r\n<Port>80</Port>\r\n<Host>h</Host>\r\n</Net>\r\n"));
}

TEST_F(ServiceCallback, ReadAndWriteFromInsideAWritesMessage) {
  // A write refused for its bad value logs while it holds the lock for changes.
  callingBack.log.trigger = "NULL == strModuleName || NULL == strItemName!";
  WideString readInside;
  bool written = false;
  callingBack.log.callback = [&] {
    readInside = Read(CFP_WIDE("Net"), CFP_WIDE("Port"));
    written = service->SetUserSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), CFP_WIDE("81"), 1);
    EXPECT_EQ(service->GetSysSetting(CFP_WIDE("Net"), CFP_WIDE("None"), nullptr, 0, 1), 0u);
  };
  const WideChar kNotXmlText[] = {'a', 0x1, 0};
  ASSERT_TRUE(FinishesWithin(std::chrono::seconds(20), [&] {
    EXPECT_FALSE(service->SetUserSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), kNotXmlText, 1));
  })) << "a call inside the write's message waits for the write";
  EXPECT_EQ(readInside, CFP_WIDE("80"));
  EXPECT_TRUE(written);
  EXPECT_EQ(Read(CFP_WIDE("Net"), CFP_WIDE("Port")), CFP_WIDE("81"));
  EXPECT_EQ(callingBack.log.messages,
            (std::vector<std::string>{"NULL == strModuleName || NULL == strItemName!",
                                      "FindChildElem(Net, None) failed!"}));
}

}  // namespace

namespace {

// A change logs while it holds its file's lock between processes: a change made from inside
// that message uses the lock of its thread instead of waiting for itself, and both reach the
// file in their order.
TEST_F(ServiceCallback, WriteFromInsideAChangeHoldingTheFileLockRunsAtOnce) {
  WriteBytes(UserFile(),
             SettingsFile("<Net>\r\n<Port>81</Port>\r\n</Net>\r\n"));  // another process
  callingBack.log.trigger = "User file changed on disk, reloaded!";
  WideString readInside;
  bool written = false;
  callingBack.log.callback = [&] {
    readInside = Read(CFP_WIDE("Net"), CFP_WIDE("Port"));
    written = service->SetUserSetting(CFP_WIDE("Net"), CFP_WIDE("Inner"), CFP_WIDE("i"), 1);
  };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(service->SetUserSetting(CFP_WIDE("Net"), CFP_WIDE("Outer"), CFP_WIDE("o"), 1));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2))
      << "the inner write waited for the file lock of its own thread";
  EXPECT_EQ(readInside, CFP_WIDE("81"));
  EXPECT_TRUE(written);
  EXPECT_EQ(ReadBytes(UserFile()), SettingsFile("<Net>\r\n<Port>81</Port>\r\n<Inner>i</Inner>\r\n"
                                                "<Outer>o</Outer>\r\n</Net>\r\n"));
}

}  // namespace

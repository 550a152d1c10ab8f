// Hosts whose QueryService or WriteLog throws: the service drops the exception with the record,
// and every operation that logs goes on and returns what it returns for a host that logs. On
// Windows the exception crosses from the host's frames into the plug-in's and is caught there,
// which takes one unwinder for both: the shared runtime DLLs.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <stdexcept>

#include "support/ServiceFixture.h"

namespace {

enum class Throws { InQueryService, InWriteLog };

void PrintTo(Throws where, std::ostream* os) {
  *os << (where == Throws::InQueryService ? "QueryService throws" : "WriteLog throws");
}

class ThrowingLog : public ILogService {
 public:
  void Release() override {}
  int32_t QueryStatus() override { return 0; }
  int32_t WriteLog(int32_t, const char*, const char*, int32_t, const char*) override {
    ++writes;
    throw std::runtime_error("the host's log service fails");
  }
  std::atomic<int> writes{0};
};

class ThrowingHost : public IPluginHost {
 public:
  explicit ThrowingHost(Throws where) : m_where(where) {}
  void Release() override {}
  int32_t QueryStatus() override { return 0; }
  int32_t QueryService(const char*, int32_t, void** out) override {
    ++queries;
    if (m_where == Throws::InQueryService) throw std::logic_error("the host fails");
    *out = static_cast<ILogService*>(&log);
    return 1;
  }
  ThrowingLog log;
  std::atomic<int> queries{0};

 private:
  const Throws m_where;
};

struct LoggingCall {
  const char* name;
  std::function<int64_t(IConfigFileService&)> call;  // the operation's result
  int64_t expected;
};

const char kBody[] = "<Net>\r\n<Port>80</Port>\r\n</Net>\r\n";

// Each call logs at least once and changes nothing, so every case may run on the same files.
const LoggingCall kLoggingCalls[] = {
    {"read of a missing item",
     [](IConfigFileService& s) {
       return s.GetSysSetting(CFP_WIDE("Net"), CFP_WIDE("Host"), nullptr, 0, 1);
     },
     0},
    {"read into too short a buffer",
     [](IConfigFileService& s) {
       WideChar value[2] = {'x', 'x'};
       return s.GetSysSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), value, 2, 1);
     },
     0},
    {"read with a bad name",
     [](IConfigFileService& s) {
       return s.GetSysSetting(CFP_WIDE("1st"), CFP_WIDE("Port"), nullptr, 0, 1);
     },
     0},
    {"write of a null value",
     [](IConfigFileService& s) {
       return static_cast<int64_t>(s.SetUserSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), nullptr, 1));
     },
     0},
    {"removal of a missing module",
     [](IConfigFileService& s) {
       return static_cast<int64_t>(s.DelSysSetting(CFP_WIDE("Gone"), nullptr, 1));
     },
     0},
    {"preparing a null path",
     [](IConfigFileService& s) { return static_cast<int64_t>(s.InitSysConfigFile(nullptr, 0)); },
     0},
    {"loading a loaded document succeeds",
     [](IConfigFileService& s) {
       return static_cast<int64_t>(s.InitSysFile(CFP_WIDE("ignored"), 1));
     },
     1},
    {"preparing a loaded document succeeds",
     [](IConfigFileService& s) {
       return static_cast<int64_t>(
           s.InitSysConfigFile(ToWide(ServiceFixture::SysFile()).c_str(), 0));
     },
     1},
};

class ServiceThrowingHost : public ServiceFixture, public ::testing::WithParamInterface<Throws> {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    StartWith(kDefaultFileBytes, SettingsFile(kBody));
  }

  // Hands the host object to the service, as a host does before asking for it.
  void UseHost(IPluginHost* pHost) {
    plugin->SetHost(pHost);
    void* out = nullptr;
    ASSERT_TRUE(plugin->GetInterface(CONFIG_FILE_SERVICE_CODE, &out));
    ASSERT_EQ(out, service);
  }
};

TEST_P(ServiceThrowingHost, EveryLoggingOperationGoesOnAndReturnsItsResult) {
  ThrowingHost thrower(GetParam());
  for (const LoggingCall& c : kLoggingCalls) {
    SCOPED_TRACE(c.name);
    UseHost(&host);
    host.log.Clear();
    EXPECT_EQ(c.call(*service), c.expected);
    EXPECT_FALSE(Messages().empty()) << "the call logs nothing";

    UseHost(&thrower);
    const int thrown = thrower.queries + thrower.log.writes;
    EXPECT_EQ(c.call(*service), c.expected);
    EXPECT_GT(thrower.queries + thrower.log.writes, thrown) << "the host was not called";
  }
  EXPECT_EQ(thrower.log.writes > 0, GetParam() == Throws::InWriteLog);

  // The lock was released every time, and the service still writes.
  EXPECT_TRUE(service->SetUserSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), CFP_WIDE("443"), 1));
  EXPECT_EQ(ReadBytes(UserFile()), SettingsFile("<Net>\r\n<Port>443</Port>\r\n</Net>\r\n"));
  EXPECT_EQ(ReadBytes(SysFile()), kDefaultFileBytes);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ServiceThrowingHost,
                         ::testing::Values(Throws::InQueryService, Throws::InWriteLog),
                         [](const ::testing::TestParamInfo<Throws>& info) {
                           return info.param == Throws::InQueryService ? "QueryServiceThrows"
                                                                       : "WriteLogThrows";
                         });

}  // namespace

// Operations that meet an exhausted memory: each catches the exception around its whole body,
// releases the lock, logs "<name>() exception!" and fails, with nothing changed. This
// executable replaces the global operator new, which on Linux the loaded library uses too, so
// that one chosen allocation can fail.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "support/Deadline.h"
#include "support/ServiceFixture.h"

namespace {

std::atomic<bool> g_failNextAllocation{false};

void FailNextAllocation() { g_failNextAllocation = true; }

}  // namespace

void* operator new(std::size_t size) {
  if (g_failNextAllocation.exchange(false)) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

class ServiceFault : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    StartWith(kDefaultFileBytes, SettingsFile(kBody));
  }

  // True when a locked operation on another thread finishes: the lock was released.
  bool LockIsFree() {
    return FinishesWithin(std::chrono::seconds(1), [this] {
      service->GetSysSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), nullptr, 0, 1);
    });
  }

  static constexpr const char* kBody = "<Net>\r\n<Port>80</Port>\r\n</Net>\r\n";
};

}  // namespace

// In each case the first allocation after the operation has taken the lock is the one that
// fails: the text of a log message, the document's own copy before an edit, or a path.
TEST_F(ServiceFault, ReadLogsItsExceptionAndReturnsZero) {
  FailNextAllocation();
  EXPECT_EQ(service->GetSysSetting(CFP_WIDE("Missing"), CFP_WIDE("Port"), nullptr, 0, 1), 0u);
  EXPECT_EQ(Messages(), (Log{{2, "GetSysSetting() exception!"}}));
  EXPECT_TRUE(LockIsFree());
}

TEST_F(ServiceFault, WriteLogsItsExceptionAndChangesNothing) {
  FailNextAllocation();
  EXPECT_FALSE(service->SetUserSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), CFP_WIDE("443"), 1));
  EXPECT_EQ(Messages(), (Log{{2, "SetUserSetting() exception!"}}));
  EXPECT_TRUE(LockIsFree());
  EXPECT_EQ(ReadBytes(UserFile()), SettingsFile(kBody));
  EXPECT_EQ(service->GetSysSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), nullptr, 0, 1), 3u);
}

TEST_F(ServiceFault, RemovalLogsItsExceptionAndChangesNothing) {
  FailNextAllocation();
  EXPECT_FALSE(service->DelSysSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), 1));
  EXPECT_EQ(Messages(), (Log{{2, "DelSysSetting() exception!"}}));
  EXPECT_TRUE(LockIsFree());
  EXPECT_EQ(ReadBytes(UserFile()), SettingsFile(kBody));
}

TEST_F(ServiceFault, PreparingAndLoadingLogTheirExceptions) {
  StartWith("<other/>", SettingsFile(kBody));  // the system document stays unloaded
  const WideString path = ToWide(SysFile());
  FailNextAllocation();
  EXPECT_FALSE(service->InitSysConfigFile(path.c_str(), 0));
  FailNextAllocation();
  EXPECT_FALSE(service->InitSysFile(path.c_str(), 0));
  EXPECT_EQ(Messages(),
            (Log{{2, "InitSysConfigFile() exception!"}, {2, "InitSysFile() exception!"}}));
  EXPECT_TRUE(LockIsFree());
}

// A conversion that runs out of memory is a failure, never an empty text: the old value stays
// in the file and in memory.
TEST_F(ServiceFault, ConversionThatRunsOutOfMemoryFailsTheWrite) {
  const WideString value(200, 'v');  // the names fit in place; the value's conversion allocates
  FailNextAllocation();
  EXPECT_FALSE(service->SetUserSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), value.c_str(), 1));
  EXPECT_EQ(Messages(), (Log{{2, "SetUserSetting() exception!"}}));
  EXPECT_EQ(ReadBytes(UserFile()), SettingsFile(kBody));
  EXPECT_EQ(service->GetSysSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), nullptr, 0, 1), 3u);
}

// Operations that meet an exhausted memory: each catches the exception around its whole body,
// releases the lock, logs "<name>() exception!" and fails, with nothing changed. This
// executable replaces the global operator new, which on Linux the loaded library uses too, so
// that one chosen allocation can fail.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <new>
#include <thread>

#include "support/Deadline.h"
#include "support/ServiceFixture.h"
#include "xml/MarkupSTL.h"

namespace {

// Allocations still to let through before the one that fails; 0: none fails.
std::atomic<uint32_t> g_allocationsUntilFailure{0};
std::atomic<bool> g_allocationFailed{false};

// Fails the nth allocation from now (1: the next), once; 0 takes back one not yet made.
void FailAllocation(uint32_t nth) {
  if (nth != 0) g_allocationFailed = false;
  g_allocationsUntilFailure = nth;
}
void FailNextAllocation() { FailAllocation(1); }

bool TakeAllocationFailure() {
  uint32_t left = g_allocationsUntilFailure.load();
  while (left != 0 && !g_allocationsUntilFailure.compare_exchange_weak(left, left - 1)) {
  }
  if (left != 1) return false;
  g_allocationFailed = true;
  return true;
}

}  // namespace

void* operator new(std::size_t size) {
  if (TakeAllocationFailure()) throw std::bad_alloc();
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

namespace {

std::string Memory(IConfigFileService& service) {
  CMarkupSTL doc;
  service.GetConfigDoc(1, doc);
  return doc.GetDoc();
}

}  // namespace

// Each allocation of a write and of a removal made to fail in turn: whatever the result, the
// stored document equals the file afterwards, and a later write finds one element of its item.
TEST_F(ServiceFault, MemoryEqualsTheFileWhicheverAllocationFails) {
  const struct {
    const char* name;
    bool (*run)(IConfigFileService&);
    std::string after;
  } kChanges[] = {
      {"write",
       [](IConfigFileService& service) {
         return service.SetUserSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), CFP_WIDE("443"), 1);
       },
       SettingsFile("<Net>\r\n<Port>443</Port>\r\n</Net>\r\n")},
      {"new module",
       [](IConfigFileService& service) {
         return service.SetUserSetting(CFP_WIDE("Ui"), CFP_WIDE("Theme"), CFP_WIDE("dark"), 1);
       },
       SettingsFile(std::string(kBody) + "<Ui>\r\n<Theme>dark</Theme>\r\n</Ui>\r\n")},
      {"removal",
       [](IConfigFileService& service) {
         return service.DelSysSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), 1);
       },
       SettingsFile("<Net>\r\n</Net>\r\n")},
  };
  for (const auto& change : kChanges) {
    uint32_t n = 1;
    for (;; ++n) {
      StartWith(kDefaultFileBytes, SettingsFile(kBody));
      FailAllocation(n);
      const bool done = change.run(*service);
      FailAllocation(0);
      const bool failed = g_allocationFailed;
      const std::string where = std::string(change.name) + ", allocation " + std::to_string(n);
      const std::string file = ReadBytes(UserFile());
      EXPECT_EQ(file, done ? change.after : SettingsFile(kBody)) << where;
      EXPECT_EQ(Memory(*service), file) << where;
      // The next write of the item replaces its one element, wherever the file left it.
      ASSERT_TRUE(service->SetUserSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), CFP_WIDE("1"), 1));
      const std::string next = ReadBytes(UserFile());
      EXPECT_EQ(next.find("<Port>"), next.rfind("<Port>")) << where;
      EXPECT_EQ(Memory(*service), next) << where;
      if (!failed) break;
    }
    EXPECT_GT(n, 3u) << change.name;
    std::cout << change.name << ": " << n - 1 << " allocations failed in turn\n";
  }
}

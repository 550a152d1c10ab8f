// The service slot of the process, asked for by several threads at once without the plug-in
// around it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "win32/ConfigFileServiceImpl.h"

using namespace cfp;

// Each construction prepares and loads two files, so that threads that all found the slot
// empty would each make a service of their own.
TEST(ServiceInstance, ThreadsAskingAtOnceGetOneService) {
  const size_t kThreads = 8;
  std::atomic<bool> go{false};
  std::vector<CConfigFileServiceImpl*> services(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < kThreads; ++i) {
    threads.emplace_back([&go, &services, i] {
      while (!go) std::this_thread::yield();
      services[i] = CConfigFileServiceImpl::GetInstance();
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  ASSERT_NE(services[0], nullptr);
  for (CConfigFileServiceImpl* service : services) EXPECT_EQ(service, services[0]);
  EXPECT_EQ(CConfigFileServiceImpl::GetInstance(), services[0]);
}

// Many threads on one service: every write lands, and reads and copies see whole documents.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/ServiceFixture.h"
#include "xml/MarkupSTL.h"

namespace {

class ServiceThreads : public ServiceFixture {};

const int kThreads = 8;
const int kWritesPerThread = 25;

WideString ItemName(int thread, int index) {
  return W("T" + std::to_string(thread) + "_" + std::to_string(index));
}

}  // namespace

TEST_F(ServiceThreads, ConcurrentWritesReadsAndCopiesStayConsistent) {
  std::atomic<int> failures{0};
  std::atomic<bool> writing{true};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kWritesPerThread; ++i) {
        const WideString item = ItemName(t, i);
        if (!service->SetUserSetting(CFP_WIDE("Load"), item.c_str(), item.c_str(), 1)) ++failures;
        WideChar buffer[32];
        if (service->GetSysSetting(CFP_WIDE("Load"), item.c_str(), buffer, 32, 1) !=
                item.size() + 1 ||
            WideString(buffer) != item)
          ++failures;
      }
    });
  }
  // Direct copies in and out race with the writers unless the service serialises them.
  std::thread copier([&] {
    while (writing) {
      CMarkupSTL doc;
      service->GetConfigDoc(1, doc);
      if (!doc.FindElem("vexadoc")) ++failures;
      if (service->GetConfigFilePath(1).empty()) ++failures;
    }
  });
  for (std::thread& thread : threads) thread.join();
  writing = false;
  copier.join();
  EXPECT_EQ(failures, 0);

  CMarkupSTL doc;
  service->GetConfigDoc(1, doc);
  ASSERT_TRUE(doc.FindElem("vexadoc"));
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.FindElem("Load"));
  int items = 0;
  while (doc.FindChildElem(nullptr)) ++items;
  EXPECT_EQ(items, kThreads * kWritesPerThread);

  // The file holds the same document as memory.
  CMarkupSTL file;
  ASSERT_TRUE(file.Load(ToWide(UserFile()).c_str()));
  EXPECT_EQ(file.GetDoc(), doc.GetDoc());
}

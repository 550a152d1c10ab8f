// Many threads on one service: every write lands, and reads and copies see whole documents.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "support/LoadedPlugin.h"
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

// Every operation at once on both documents, host-held copies edited meanwhile: reads give a
// value that some write wrote, and after a last write of each document its file equals memory.
TEST_F(ServiceThreads, EveryOperationAtOnceOnBothDocuments) {
  std::atomic<int> failures{0};
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const int32_t type = t % 2;
      CMarkupSTL held;
      for (int i = 0; i < kWritesPerThread; ++i) {
        const WideString item = ItemName(t % 3, i % 5);  // shared with other threads
        const WideString value = ItemName(t, i);
        if (!service->SetUserSetting(CFP_WIDE("Mix"), item.c_str(), value.c_str(), type))
          ++failures;
        WideChar buffer[32] = {};
        const uint32_t read =
            service->GetSysSetting(CFP_WIDE("Mix"), item.c_str(), buffer, 32, type);
        // Another thread may have removed it; what is read was written by someone.
        if (read != 0 && WideString(buffer).compare(0, 1, CFP_WIDE("T")) != 0) ++failures;
        if (i % 4 == 0) service->DelSysSetting(CFP_WIDE("Mix"), item.c_str(), type);
        // A private edit of the copy taken one round ago, which other threads may have read
        // and which the service may have let go of since.
        held.ResetPos();
        if (i > 0 && (!held.FindElem("vexadoc") || !held.AddChildElem("Held"))) ++failures;
        service->GetConfigDoc(type, held);
        if (i % 8 == 0 &&
            !service->InitSysConfigFile(ToWide(type == 0 ? SysFile() : UserFile()).c_str(), type))
          ++failures;
        calls += 3 + (i % 4 == 0) + (i % 8 == 0);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  std::printf("%d threads x %d rounds: %d service calls on both documents at once\n", kThreads,
              kWritesPerThread, calls.load());
  for (int32_t type : {0, 1}) {
    ASSERT_TRUE(service->SetUserSetting(CFP_WIDE("Mix"), CFP_WIDE("Last"), CFP_WIDE("v"), type));
    CMarkupSTL doc;
    service->GetConfigDoc(type, doc);
    EXPECT_EQ(doc.GetDoc(), ReadBytes(type == 0 ? SysFile() : UserFile()));
    EXPECT_EQ(doc.GetDoc().find("<Held"), std::string::npos);  // host-held edits stayed there
  }
}

// Threads that ask for the plug-in and its service for the first time at the same moment get
// one of each.
TEST_F(ServiceThreads, FirstRequestsAtOnceMakeOnePluginAndOneService) {
  Stop();
  PFN_CreatePlugin create = LoadCreatePlugin();
  std::vector<IBasePlugin*> plugins(kThreads);
  std::vector<void*> services(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ++ready;
      while (ready < kThreads) std::this_thread::yield();
      plugins[t] = create();
      plugins[t]->GetInterface(0x4000, &services[t]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  plugin = plugins[0];
  for (int t = 1; t < kThreads; ++t) {
    EXPECT_EQ(plugins[t], plugins[0]);
    EXPECT_EQ(services[t], services[0]);
  }
  EXPECT_NE(services[0], nullptr);
}

// A host object handed over while other threads log: every record reaches one of the hosts.
TEST_F(ServiceThreads, HostHandedOverWhileOthersLog) {
  RecordingHost other;
  const int kReads = 200;
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      for (int i = 0; i < kReads; ++i)
        service->GetSysSetting(CFP_WIDE("Missing"), CFP_WIDE("Item"), nullptr, 0, 1);
    });
  std::thread handOver([&] {
    void* out = nullptr;
    for (int i = 0; i < 100; ++i) {
      plugin->SetHost(i % 2 == 0 ? &other : &host);
      plugin->GetInterface(0x4000, &out);
    }
  });
  for (std::thread& reader : readers) reader.join();
  handOver.join();
  EXPECT_EQ(host.log.Messages().size() + other.log.Messages().size(), 4u * kReads);
}

// Every system call of a write, a removal and a start made to fail in turn, through the fault
// seam of the plug-in module built for this test: each run returns its result with its
// message, the file is the whole old or the whole new document, memory equals the file, and
// nothing is left beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>

#include "support/LoadedPlugin.h"
#include "support/ServiceFixture.h"
#include "xml/MarkupSTL.h"

namespace {

const std::string kBefore = SettingsFile("<Net>\r\n<Port>80</Port>\r\n</Net>\r\n");
const std::string kChanged =
    SettingsFile("<Net>\r\n<Port>80</Port>\r\n<Host>h</Host>\r\n</Net>\r\n");  // by another process

// What is in the user folder besides the settings file (and, on Windows, its lock file).
std::vector<std::string> Debris() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(ServiceFixture::UserFolder())) {
    const std::string name = entry.path().filename().string();
    if (name != "UserSetting.xml" && name != "UserSetting.xml.lock") names.push_back(name);
  }
  return names;
}

class ServiceFaultSweep : public ServiceFixture {
 public:
  struct Change {
    const char* name;
    std::function<bool(IConfigFileService&)> run;
    const char* failure;       // its message when it fails
    std::string after;         // the file after it, from kBefore
    std::string afterChanged;  // the file after it, from kChanged
  };

 protected:
  void Inject(uint32_t nth) {
    reinterpret_cast<void (*)(uint32_t)>(LoadedPluginSymbol("CfpInjectFault"))(nth);
  }
  bool Injected() {
    return reinterpret_cast<bool (*)()>(LoadedPluginSymbol("CfpFaultWasInjected"))();
  }
  std::string Memory() {
    CMarkupSTL doc;
    service->GetConfigDoc(1, doc);
    return doc.GetDoc();
  }
  // The level-2 messages of the log, the failures.
  std::vector<std::string> Failures() {
    std::vector<std::string> failures;
    for (const LevelAndMessage& entry : Messages())
      if (entry.level == 2) failures.push_back(entry.message);
    return failures;
  }

  // Runs the change with the nth call failed, for n = 1, 2, ... until a run meets no fault.
  void Sweep(const Change& change, bool changedOnDisk, bool readerHeld) {
    uint32_t n = 1, failed = 0;
    for (;; ++n) {
      StartWith(kDefaultFileBytes, kBefore);
      if (changedOnDisk) WriteBytes(UserFile(), kChanged);
      const std::string before = ReadBytes(UserFile());
      const std::string memoryBefore = Memory();
      const std::string after = changedOnDisk ? change.afterChanged : change.after;
      std::FILE* reader = readerHeld ? std::fopen(UserFile().string().c_str(), "rb") : nullptr;
      Inject(n);
      const bool done = change.run(*service);
      Inject(0);
      failed += !done;
      if (reader != nullptr) std::fclose(reader);
      const bool faulted = Injected();
      const std::string where = std::string(change.name) + ", call " + std::to_string(n);
      const std::string file = ReadBytes(UserFile());
      EXPECT_EQ(file, done ? after : before) << where;
      // Memory is the file, or still what it was when the file changed behind its back.
      EXPECT_TRUE(Memory() == file || (!done && Memory() == memoryBefore)) << where;
      EXPECT_EQ(Failures(),
                done ? std::vector<std::string>() : std::vector<std::string>{change.failure})
          << where;
      // A temporary file whose removal failed after another failure is removed by the next
      // save.
      if (!Debris().empty()) {
        EXPECT_TRUE(service->SetUserSetting(CFP_WIDE("Net"), CFP_WIDE("Next"), CFP_WIDE("1"), 1))
            << where;
      }
      EXPECT_TRUE(Debris().empty()) << where;
      if (!faulted) {
        EXPECT_TRUE(done) << where;
        break;
      }
    }
    std::cout << change.name << (changedOnDisk ? ", file changed on disk" : "")
              << (readerHeld ? ", a reader holding the file" : "") << ": " << n - 1
              << " calls swept, " << failed << " of them failed it\n";
    EXPECT_GT(n, 5u);
  }
};

const ServiceFaultSweep::Change kWrite = {
    "write",
    [](IConfigFileService& service) {
      return service.SetUserSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), CFP_WIDE("443"), 1);
    },
    "Save() failed !", SettingsFile("<Net>\r\n<Port>443</Port>\r\n</Net>\r\n"),
    SettingsFile("<Net>\r\n<Port>443</Port>\r\n<Host>h</Host>\r\n</Net>\r\n")};

const ServiceFaultSweep::Change kRemoval = {
    "removal",
    [](IConfigFileService& service) {
      return service.DelSysSetting(CFP_WIDE("Net"), CFP_WIDE("Port"), 1);
    },
    "FindChildElem() failed!", SettingsFile("<Net>\r\n</Net>\r\n"),
    SettingsFile("<Net>\r\n<Host>h</Host>\r\n</Net>\r\n")};

}  // namespace

TEST_F(ServiceFaultSweep, WriteAndRemoval) {
  for (const Change* change : {&kWrite, &kRemoval}) {
    Sweep(*change, false, false);
    Sweep(*change, true, false);  // the reload
    Sweep(*change, false, true);  // in place on Windows
  }
}

// A start on a good, an empty, a missing and an unloadable user file: the file is left as it
// was or made what the start makes of it, a kept copy holds the old bytes, and a loaded
// document equals its file.
TEST_F(ServiceFaultSweep, Start) {
  struct Case {
    const char* name;
    std::optional<std::string> user;
    std::vector<std::string> allowed;  // what the file may hold after the start; "" also none
  };
  const Case cases[] = {
      {"good", kBefore, {kBefore}},
      {"empty", std::string(), {"", kDefaultFileBytes}},
      {"missing", std::nullopt, {"<missing>", "", kDefaultFileBytes}},
      {"unloadable", std::string("garbage"), {"garbage", kDefaultFileBytes}},
  };
  const std::string kept = UserFile().string() + ".corrupt";
  for (const Case& c : cases) {
    uint32_t n = 1;
    for (;; ++n) {
      Stop();
      RemoveSettingsFiles();
      WriteBytes(SysFile(), kDefaultFileBytes);
      fs::create_directories(UserFolder());
      if (c.user) WriteBytes(UserFile(), *c.user);
      Inject(n);
      Start();
      Inject(0);
      const bool faulted = Injected();
      const std::string where = std::string(c.name) + ", call " + std::to_string(n);
      const std::string file = ReadBytes(UserFile());
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), file), c.allowed.end())
          << where << ": " << file;
      const bool loaded = !service->GetConfigFilePath(1).empty();
      if (loaded) {
        EXPECT_EQ(Memory(), file) << where;
      }
      if (fs::exists(kept)) {
        EXPECT_EQ(ReadBytes(kept), c.user.value_or("")) << where;
      }
      if (c.user == std::string("garbage") && file == kDefaultFileBytes) {
        EXPECT_EQ(ReadBytes(kept), "garbage") << where << ": rebuilt without a kept copy";
      }
      std::vector<std::string> debris = Debris();
      debris.erase(std::remove(debris.begin(), debris.end(), "UserSetting.xml.corrupt"),
                   debris.end());
      EXPECT_TRUE(debris.empty()) << where << ": " << (debris.empty() ? "" : debris[0]);
      if (!faulted) {
        EXPECT_TRUE(loaded) << where;
        break;
      }
    }
    std::cout << "start, user file " << c.name << ": " << n - 1 << " calls swept\n";
  }
}

// The identity of a file, by which the service tells that a settings file is unchanged without
// reading it: a file just written is not yet settled, one whose times are two clock ticks old
// is, and every later write, in place and of the same size, or a replacement, gives another
// identity.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "os/Os.h"
#include "support/TestFiles.h"

using namespace cfp;

namespace {

// Longer than two ticks of the clock that stamps file times on either system.
const std::chrono::milliseconds kSettling(100);

bool SameIdentity(const os::FileIdentity& a, const os::FileIdentity& b) {
  return a.device == b.device && a.file == b.file && a.size == b.size && a.written == b.written &&
         a.changed == b.changed;
}

// The identity of the file at path, as a change sees it: through the file's lock.
bool Identify(const fs::path& path, os::FileIdentity& identity) {
  os::SettingsFileLock lock(ToWide(path), false);
  return lock.Held() && os::IdentifyLockedFile(lock.Get(), identity);
}

void OverwriteInPlace(const fs::path& path, const std::string& bytes) {
  std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.flush());
}

}  // namespace

TEST(OsFileIdentity, SettlesOnlyTwoTicksAfterTheLastWrite) {
  TempFolder temp;
  const fs::path file = temp.path() / "f.xml";
  WriteBytes(file, "<a>1</a>");
  os::FileIdentity fresh, settled, again;
  ASSERT_TRUE(Identify(file, fresh));
  EXPECT_FALSE(fresh.settled);
  EXPECT_EQ(fresh.size, 8u);
  std::this_thread::sleep_for(kSettling);
  ASSERT_TRUE(Identify(file, settled));
  EXPECT_TRUE(settled.settled);
  EXPECT_TRUE(SameIdentity(fresh, settled));
  ASSERT_TRUE(Identify(file, again));
  EXPECT_TRUE(SameIdentity(settled, again));
}

TEST(OsFileIdentity, EveryWriteAfterASettledIdentityChangesIt) {
  TempFolder temp;
  const fs::path file = temp.path() / "f.xml";
  const fs::path other = temp.path() / "g.xml";
  struct Case {
    const char* name;
    void (*write)(const fs::path& file, const fs::path& other);
  };
  const Case cases[] = {
      {"in place, same size",
       [](const fs::path& f, const fs::path&) { OverwriteInPlace(f, "<a>2</a>"); }},
      {"truncated and written again",
       [](const fs::path& f, const fs::path&) { WriteBytes(f, "<a>3</a>"); }},
      {"replaced by a file of the same size",
       [](const fs::path& f, const fs::path& o) {
         WriteBytes(o, "<a>4</a>");
         fs::rename(o, f);
       }},
  };
  for (const Case& c : cases) {
    WriteBytes(file, "<a>1</a>");
    std::this_thread::sleep_for(kSettling);
    os::FileIdentity before, after;
    ASSERT_TRUE(Identify(file, before)) << c.name;
    ASSERT_TRUE(before.settled) << c.name;
    c.write(file, other);
    ASSERT_TRUE(Identify(file, after)) << c.name;
    EXPECT_EQ(after.size, before.size) << c.name;
    EXPECT_FALSE(SameIdentity(before, after)) << c.name;
  }
}

TEST(OsFileIdentity, FailsOnAMissingFile) {
  TempFolder temp;
  os::FileIdentity identity;
  EXPECT_FALSE(Identify(temp.path() / "missing.xml", identity));
  EXPECT_TRUE(os::LastErrorIsNotFound());
}

// The identity of a file, by which the service tells that a settings file is unchanged without
// reading it: a file just written is not yet settled, one whose times are two clock ticks old
// is, and so is the one a save of its lock has just put in place; every later write, in place
// and of the same size, or a replacement, gives another identity, at once after a save too.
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

// Writes of the same size that another program may make: each must change the identity.
struct Write {
  const char* name;
  void (*write)(const fs::path& file, const fs::path& other);
};
const Write kWrites[] = {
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
  for (const Write& c : kWrites) {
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

// A save takes a unit off the last write time its writes gave the file, so that its own
// identity is settled at once: a write of anyone else then gives another time, even within the
// same tick of the clock. Both forms of a save: through a new file, and in place (a file with a
// second hard link).
TEST(OsFileIdentity, SaveLeavesASettledIdentityThatEveryLaterWriteChanges) {
  TempFolder temp;
  const fs::path file = temp.path() / "f.xml";
  const fs::path other = temp.path() / "g.xml";
  for (const bool inPlace : {false, true}) {
    for (const Write& c : kWrites) {
      fs::remove(temp.path() / "link.xml");
      WriteBytes(file, "<a>1</a>");
      if (inPlace) fs::create_hard_link(file, temp.path() / "link.xml");
      os::FileIdentity saved, after;
      {
        os::SettingsFileLock lock(ToWide(file), false);
        ASSERT_TRUE(lock.Held()) << c.name;
        ASSERT_TRUE(os::ReplaceFileContents(lock.Get(), "<a>5</a>", false)) << c.name;
        ASSERT_TRUE(os::IdentifyLockedFile(lock.Get(), saved)) << c.name;
      }
      if (inPlace) {
        ASSERT_EQ(ReadBytes(temp.path() / "link.xml"), "<a>5</a>") << c.name;
      }
      EXPECT_TRUE(saved.settled) << c.name << (inPlace ? ", in place" : "");
      c.write(file, other);
      ASSERT_TRUE(Identify(file, after)) << c.name;
      EXPECT_FALSE(SameIdentity(saved, after)) << c.name << (inPlace ? ", in place" : "");
    }
  }
}

TEST(OsFileIdentity, FailsOnAMissingFile) {
  TempFolder temp;
  os::FileIdentity identity;
  EXPECT_FALSE(Identify(temp.path() / "missing.xml", identity));
  EXPECT_TRUE(os::LastErrorIsNotFound());
}

// Real races against a save, on Linux: another thread watches the settings folder with inotify
// and, at the moment the save opens something there, swaps the folder for a link to a private
// one, or the settings file for a link to a private file. Every write must still land in the
// folder and file that the save resolved: the private ones stay as they were.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <thread>

#include "os/Os.h"
#include "support/TestFiles.h"

using namespace cfp;

namespace {

mode_t ModeOf(const fs::path& path) {
  struct stat st = {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Waits for the first event in folder, then makes the swap once; its end wakes a wait that saw
// nothing.
class Swapper {
 public:
  template <typename Swap>
  Swapper(const fs::path& folder, Swap swap)
      : m_inotify(inotify_init1(IN_CLOEXEC)), m_stop(eventfd(0, EFD_CLOEXEC)) {
    inotify_add_watch(m_inotify, folder.c_str(), IN_OPEN | IN_CREATE | IN_ACCESS);
    m_thread = std::thread([this, swap] {
      pollfd waits[2] = {{m_inotify, POLLIN, 0}, {m_stop, POLLIN, 0}};
      if (poll(waits, 2, -1) > 0 && (waits[0].revents & POLLIN)) swap();
    });
  }
  ~Swapper() {
    const uint64_t one = 1;
    if (write(m_stop, &one, sizeof one) != sizeof one) std::abort();
    m_thread.join();
    close(m_inotify);
    close(m_stop);
  }

 private:
  int m_inotify;
  int m_stop;
  std::thread m_thread;
};

struct RaceCounts {
  int runs = 0, swapped = 0, saved = 0, astray = 0;
};

}  // namespace

TEST(SaveRace, SwapAtTheMomentOfTheOpenCannotRedirectAWrite) {
  TempFolder temp;
  const fs::path settings = temp.path() / "settings";
  const fs::path resolved = temp.path() / "resolved";
  const fs::path privateFolder = temp.path() / "private";
  fs::create_directory(privateFolder);
  const fs::path secret = privateFolder / "UserSetting.xml";
  const struct {
    const char* name;
    bool swapFolder;  // else the file
  } kSwaps[] = {{"folder swapped for a link", true}, {"file swapped for a link", false}};
  for (const auto& s : kSwaps) {
    RaceCounts counts;
    for (int run = 0; run < 200; ++run) {
      fs::remove_all(settings);
      fs::remove_all(resolved);
      fs::create_directory(settings);
      WriteBytes(settings / "UserSetting.xml", "old");
      WriteBytes(secret, "secret");
      fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
      {
        const Swapper swapper(settings, [&] {
          ++counts.swapped;
          if (s.swapFolder) {
            fs::rename(settings, resolved);
            fs::create_directory_symlink(privateFolder, settings);
          } else {
            fs::rename(settings / "UserSetting.xml", settings / "swapped.xml");
            fs::create_symlink(secret, settings / "UserSetting.xml");
          }
        });
        counts.saved += os::ReplaceFileContents(ToWide(settings / "UserSetting.xml"), "new", false);
      }
      ++counts.runs;
      const bool astray = ReadBytes(secret) != "secret" || ModeOf(secret) != 0600 ||
                          Names(privateFolder) != std::vector<std::string>{"UserSetting.xml"};
      counts.astray += astray;
      EXPECT_FALSE(astray) << s.name << ", run " << run;
    }
    // A save that finds the name swapped before it resolved it may fail; none may write astray.
    std::cout << s.name << ": " << counts.runs << " runs, " << counts.swapped << " swapped, "
              << counts.saved << " saved, " << counts.astray << " writes astray\n";
    EXPECT_EQ(counts.swapped, counts.runs);
    EXPECT_EQ(counts.astray, 0);
  }
}

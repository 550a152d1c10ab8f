#include "FreshLoad.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Elapsed.h"
#include "HeapCounter.h"
#include "PugixmlPeer.h"
#include "ReadFilesLimit.h"
#include "ServiceSession.h"
#include "Tinyxml2Peer.h"

extern char** environ;

namespace fresh_load {

namespace {

const char kArgument[] = "--fresh-load";

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return in.good() || in.eof();
}

// Times load(), which leaves what it loaded held; prints "<seconds> <held bytes>".
template <typename Load>
int TimeOneLoad(Load load) {
  const size_t before = heap::LiveBytes();
  const Clock::time_point start = Clock::now();
  const bool loaded = load();
  const double seconds = SecondsSince(start);
  if (!loaded) return 1;
  std::printf("%.9f %zu\n", seconds, heap::LiveBytes() - before);
  return 0;
}

// Every child reads the document's file first, so that all of them start the timing from the
// same process: the peers parse those bytes, ours loads the settings files anew, and the limit
// only reads them.
int LoadOnce(const std::string& who, const std::string& file) {
  std::string text;
  if (!ReadWholeFile(file, text)) return 1;
  if (who == "ours") {
    // The module is loaded and its export found before the timing, as a host loads it before
    // it asks for a service.
    if (CreatePluginExport() == nullptr) return 1;
    ServiceSession session;
    return TimeOneLoad([&] { return session.Open(); });
  }
  if (who == "limit") {
    std::string sys, user;
    return TimeOneLoad([&] { return ReadSettingsFilesOnly(sys, user); });
  }
  pugixml_peer::AllocateThroughOperatorNew();
  if (who == "pugixml") {
    pugi::xml_document doc;
    return TimeOneLoad([&] { return pugixml_peer::Load(doc, text); });
  }
  if (who == "tinyxml2") {
    tinyxml2::XMLDocument doc;
    return TimeOneLoad([&] { return tinyxml2_peer::Load(doc, text); });
  }
  return 2;
}

}  // namespace

bool Measure(const std::string& who, const std::string& file, Figures& figures,
             std::string& error) {
  int output[2];
  if (pipe(output) != 0) {
    error = std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  posix_spawn_file_actions_addclose(&actions, output[1]);
  std::string self = "/proc/self/exe";
  std::string argument = kArgument;
  std::string whoArgument = who;
  std::string fileArgument = file;
  char* argv[] = {self.data(), argument.data(), whoArgument.data(), fileArgument.data(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  if (spawned != 0) {
    close(output[0]);
    error = std::strerror(spawned);
    return false;
  }
  std::string report;
  char buffer[256];
  ssize_t n;
  while ((n = read(output[0], buffer, sizeof buffer)) > 0) report.append(buffer, n);
  close(output[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(report.c_str(), "%lf %zu", &figures.seconds, &figures.heldBytes) != 2) {
    error = "the load by " + who + " failed in its own process";
    return false;
  }
  return true;
}

int RunIfAsked(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], kArgument) != 0) return -1;
  if (argc != 4) return 2;
  return LoadOnce(argv[2], argv[3]);
}

}  // namespace fresh_load

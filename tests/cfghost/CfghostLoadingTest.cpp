// cfghost finds and loads the library as a host does, and says clearly when it cannot.
#include <gtest/gtest.h>

#include "HostRunner.h"

// Both tests use a folder set up without the library, so a run can load one only when --plugin
// names it. A run that gets no usable library must end with exit code 5 and a message naming the
// path it tried.
TEST(CfghostLoading, UsesTheLibraryBesideItselfOrTheOneGiven) {
  HostFolder host(HostFolder::Library::None);
  const fs::path beside = host.App() / PluginFileName();
  const HostRun alone = host.Run({"path"});
  EXPECT_EQ(alone.exitCode, 5);
  EXPECT_EQ(alone.err, "cfghost: the plug-in library " + beside.u8string() + " does not exist\n");

  // The settings files follow the host's executable, not the library.
  const HostRun given = host.Run({"--plugin", BuiltPluginPath().u8string(), "path", "--system"});
  EXPECT_EQ(given.exitCode, 0) << given.err;
  EXPECT_EQ(given.out, host.SystemFile().u8string() + "\n");
  // The start makes the user file too, although only the system file's path was asked for.
  EXPECT_TRUE(fs::exists(host.UserFile()));
}

TEST(CfghostLoading, RejectsAMissingFileOrALibraryWithoutCreatePlugin) {
  HostFolder host(HostFolder::Library::None);
  struct Case {
    fs::path library;
    std::string err;
  };
  const fs::path missing = host.App() / "missing" / PluginFileName();
  const Case cases[] = {
      {missing, "cfghost: the plug-in library " + missing.u8string() + " does not exist\n"},
      {NotAPluginPath(), "cfghost: " + NotAPluginPath().u8string() +
                             " exports no CreatePlugin: it is not a plug-in library\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library.u8string());
    const HostRun run = host.Run({"--plugin", c.library.u8string(), "get", "Net", "Port"});
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  // A run that fails to load its library must stop before any system settings file is made.
  EXPECT_FALSE(fs::exists(host.SystemFile()));
}

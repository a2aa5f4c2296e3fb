/*
 * Tests userFolders, which derives five folders from a platform, an environment of home and XDG
 * values, and an application identifier: data, local data, config, cache and log. On macOS they
 * sit under the home Library folders. On Linux each XDG variable is used when it is an absolute
 * path and otherwise replaced by its default under home.
 */
#include <gtest/gtest.h>

#include "trellis/paths.hpp"

namespace {

using trellis::FolderEnvironment;
using trellis::Platform;

TEST(UserFolders, MacOSUsesTheLibraryFolders) {
  const auto folders = trellis::userFolders(Platform::MacOS, {.home = "/Users/ada"}, "com.larkspan.desktop");
  EXPECT_EQ(folders.data, "/Users/ada/Library/Application Support/com.larkspan.desktop");
  // On macOS, data, local data and config share one folder.
  EXPECT_EQ(folders.localData, "/Users/ada/Library/Application Support/com.larkspan.desktop");
  EXPECT_EQ(folders.config, "/Users/ada/Library/Application Support/com.larkspan.desktop");
  EXPECT_EQ(folders.cache, "/Users/ada/Library/Caches/com.larkspan.desktop");
  EXPECT_EQ(folders.log, "/Users/ada/Library/Logs/com.larkspan.desktop");
}

TEST(UserFolders, LinuxFollowsXdgWithItsDefaults) {
  struct Case {
    FolderEnvironment env;
    trellis::UserFolders expected;
  };
  const std::string id = "com.larkspan.desktop";
  // Environment fields are given in the order home, data, config, cache, state. Logs go in a
  // "logs" folder under the state folder. In the third row home ends in a slash, yet the results
  // show no doubled separator.
  const Case cases[] = {
      {{.home = "/home/ada"},
       {"/home/ada/.local/share/" + id, "/home/ada/.local/share/" + id, "/home/ada/.config/" + id,
        "/home/ada/.cache/" + id, "/home/ada/.local/state/" + id + "/logs"}},
      {{"/home/ada", "/xdg/data", "/xdg/config", "/xdg/cache", "/xdg/state"},
       {"/xdg/data/" + id, "/xdg/data/" + id, "/xdg/config/" + id, "/xdg/cache/" + id, "/xdg/state/" + id + "/logs"}},
      // Relative or empty XDG values are ignored, as the XDG rules require.
      {{"/home/ada/", "relative", "", std::nullopt, "rel/state"},
       {"/home/ada/.local/share/" + id, "/home/ada/.local/share/" + id, "/home/ada/.config/" + id,
        "/home/ada/.cache/" + id, "/home/ada/.local/state/" + id + "/logs"}},
  };
  for (const auto& c : cases) {
    // Every row is checked field by field, so a failure names the folder that differs.
    const auto folders = trellis::userFolders(Platform::Linux, c.env, id);
    EXPECT_EQ(folders.data, c.expected.data);
    EXPECT_EQ(folders.localData, c.expected.localData);
    EXPECT_EQ(folders.config, c.expected.config);
    EXPECT_EQ(folders.cache, c.expected.cache);
    EXPECT_EQ(folders.log, c.expected.log);
  }
}

}  // namespace

/*
 * Tests the list that shellFacilities returns: its order, a name it must not contain, and that
 * each facility declines commands it does not build or know. It also checks that the window
 * facility answers title from the calling window. The order matters beyond the first test, because
 * the title test reaches the window facility by index 2.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "test_support.hpp"
#include "trellis/facilities/shell_facilities.hpp"

namespace trellis::facilities {
namespace {

using testing::AnswerLog;

TEST(ShellFacilities, RegisteredInOrderWithTheChannelLast) {
  const auto facilities = shellFacilities();
  std::vector<std::string_view> names;
  for (const auto& facility : facilities) names.push_back(facility->name());
  // The channel facility must come last, after the eight named ones.
  EXPECT_EQ(names, (std::vector<std::string_view>{"path", "event", "window", "webview", "app", "resources", "image",
                                                  "menu", "__TRELLIS_CHANNEL__"}));
}

TEST(ShellFacilities, NoStatusBarIconFacility) {
  const auto facilities = shellFacilities();
  EXPECT_TRUE(std::ranges::none_of(facilities, [](const auto& f) { return f->name() == "tray"; }));
}

// Commands listed but not built yet leave the call to the bridge; unknown ones too.
TEST(ShellFacilities, UnbuiltAndUnknownCommandsAreNotTaken) {
  const auto facilities = shellFacilities();
  for (const auto& facility : facilities) {
    // Every facility gets each of these names. A false return with no recorded answer means the
    // call is left for the bridge to handle, not answered or dropped.
    for (const char* command : {"no_such_command", "new", "close", "join", "listen", "set_title"}) {
      AnswerLog log;
      auto call = testing::invocation(command, Json::object(), log.responder());
      EXPECT_FALSE(facility->handle(call)) << facility->name() << " " << command;
      EXPECT_FALSE(log.last().has_value());
    }
  }
}

TEST(WindowFacility, TitleIsTheCallingWindowsTitle) {
  auto facilities = shellFacilities();
  // Index 2 depends on the order fixed in RegisteredInOrderWithTheChannelLast, so reordering the
  // list breaks this lookup.
  Facility& window = *facilities[2];
  AnswerLog log;
  // The title holds quotes, so the expected answer shows they come back escaped inside the
  // resolved JSON text.
  auto call = testing::invocation("title", Json::object(), log.responder(),
                                  std::make_shared<testing::TestWindow>("main", "A \"quoted\" title"));
  EXPECT_TRUE(window.handle(call));
  EXPECT_EQ(log.last(), testing::resolved("A \"quoted\" title"));
}

}  // namespace
}  // namespace trellis::facilities

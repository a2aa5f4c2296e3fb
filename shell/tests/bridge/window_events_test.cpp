// The runtime's window-event listeners: order, removal, and changes made by a
// listener while an event is being delivered.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "trellis/window_event.hpp"

namespace trellis::testing {
namespace {

WindowEvent dropOf(std::string path) {
  return DragDropEvent{DragDropKind::Drop, {std::move(path)}, PhysicalPosition{10, 20}};
}

TEST(WindowEvents, ListenersHearEveryEventInTheOrderTheyWereAdded) {
  TestRuntime runtime;
  TestWindow window("main", "Larkspan");
  std::vector<std::string> heard;
  runtime.listenWindowEvents([&](const Window& from, const WindowEvent& event) {
    heard.push_back("first " + from.label() + " " + std::get<DragDropEvent>(event).paths.front());
  });
  runtime.listenWindowEvents([&](const Window&, const WindowEvent& event) {
    heard.push_back("second " + std::get<DragDropEvent>(event).paths.front());
  });
  runtime.report(window, dropOf("/a"));
  runtime.report(window, dropOf("/b"));
  EXPECT_EQ(heard, (std::vector<std::string>{"first main /a", "second /a", "first main /b", "second /b"}));
}

TEST(WindowEvents, AListenerThatIsRemovedHearsNothingMore) {
  TestRuntime runtime;
  TestWindow window("main", "Larkspan");
  int heard = 0;
  const std::uint64_t id = runtime.listenWindowEvents([&](const Window&, const WindowEvent&) { ++heard; });
  runtime.report(window, dropOf("/a"));
  runtime.unlistenWindowEvents(id);
  runtime.unlistenWindowEvents(id);       // twice: nothing happens
  runtime.unlistenWindowEvents(id + 99);  // never given out: nothing happens
  runtime.report(window, dropOf("/b"));
  EXPECT_EQ(heard, 1);
}

// Listeners present when an event arrives all hear it, even when one of them
// removes itself or adds another; the change holds from the next event on.
TEST(WindowEvents, ChangesMadeWhileAnEventIsDeliveredHoldFromTheNextEvent) {
  TestRuntime runtime;
  TestWindow window("main", "Larkspan");
  std::vector<std::string> heard;
  std::uint64_t once = 0;
  once = runtime.listenWindowEvents([&](const Window&, const WindowEvent&) {
    heard.push_back("once");
    runtime.unlistenWindowEvents(once);
    runtime.listenWindowEvents([&](const Window&, const WindowEvent&) { heard.push_back("added"); });
  });
  runtime.listenWindowEvents([&](const Window&, const WindowEvent&) { heard.push_back("always"); });
  runtime.report(window, dropOf("/a"));
  runtime.report(window, dropOf("/b"));
  EXPECT_EQ(heard, (std::vector<std::string>{"once", "always", "always", "added"}));
}

}  // namespace
}  // namespace trellis::testing

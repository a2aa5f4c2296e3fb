/*
 * Tests perform, which routes a StandardItem to the focused window, the runtime or an
 * AboutPresenter. RecordingWindow logs the name of each action called on it, RecordingRuntime owns
 * the windows and records exit codes instead of exiting, and CountingAboutPresenter counts
 * showAbout calls. Every test builds fresh fakes, calls perform once, then checks which fake saw
 * which calls and that the others saw none.
 */
#include "trellis/menu/perform.hpp"

#include <gtest/gtest.h>

namespace trellis::menu {
namespace {

using enum StandardItem;

// A window that records which of its actions were called.
class RecordingWindow final : public Window {
 public:
  // The label goes to the Window base; RecordingRuntime::window looks windows up by it.
  explicit RecordingWindow(std::string label) : Window(std::move(label)) {}

  // The query overrides return fixed values and record nothing, so only actions that change a
  // window appear in calls.
  std::string title() const override { return "title"; }
  void setTitle(const std::string&) override { calls.push_back("setTitle"); }
  std::string currentUrl() const override { return "trellis://localhost/"; }
  void close() override { calls.push_back("close"); }
  void minimize() override { calls.push_back("minimize"); }
  void toggleMaximize() override { calls.push_back("toggleMaximize"); }
  void toggleFullscreen() override { calls.push_back("toggleFullscreen"); }
  bool isFullscreen() const override { return false; }
  // Edits are logged as "edit " plus a name, so Copy is logged as "edit copy".
  void edit(EditAction action) override { calls.push_back("edit " + editName(action)); }

  // Calls in the order they were made, which the tests compare as whole vectors.
  std::vector<std::string> calls;

 private:
  // A linear search over the six known actions; any other action is logged as "unknown", which
  // makes an unexpected action fail the comparison visibly.
  static std::string editName(EditAction action) {
    constexpr std::pair<EditAction, const char*> kNames[] = {
        {EditAction::Undo, "undo"},   {EditAction::Redo, "redo"},   {EditAction::Cut, "cut"},
        {EditAction::Copy, "copy"},   {EditAction::Paste, "paste"}, {EditAction::SelectAll, "selectAll"},
    };
    for (const auto& [known, name] : kNames)
      if (known == action) return name;
    return "unknown";
  }
};

class RecordingRuntime final : public Runtime {
 public:
  const Context& context() const override { return context_; }
  // Builds a new vector whose shared_ptr<Window> elements share ownership with the stored
  // RecordingWindow pointers.
  std::vector<std::shared_ptr<Window>> windows() const override { return {windows_.begin(), windows_.end()}; }
  // Returns the first window with a matching label, or nullptr when none matches.
  std::shared_ptr<Window> window(std::string_view label) const override {
    for (const auto& window : windows_)
      if (window->label() == label) return window;
    return nullptr;
  }
  bool isCustomScheme(std::string_view) const override { return false; }
  void exit(int code) override { exitCodes.push_back(code); }

  // Returns the typed pointer so tests can read the window's calls after perform.
  std::shared_ptr<RecordingWindow> open(std::string label) {
    windows_.push_back(std::make_shared<RecordingWindow>(std::move(label)));
    return windows_.back();
  }

  std::vector<int> exitCodes;

 private:
  // Default-constructed; nothing here reads it.
  Context context_;
  std::vector<std::shared_ptr<RecordingWindow>> windows_;
};

class CountingAboutPresenter final : public AboutPresenter {
 public:
  void showAbout() override { ++shown; }
  int shown = 0;
};

struct FocusedCase {
  StandardItem kind;
  std::vector<std::string> focusedCalls;
};

// A second window is opened so the test can show that perform never reaches a window other than
// the focused one.
TEST(Perform, ActsOnTheFocusedWindowOnly) {
  const FocusedCase cases[] = {
      {Undo, {"edit undo"}},
      {Redo, {"edit redo"}},
      {Cut, {"edit cut"}},
      {Copy, {"edit copy"}},
      {Paste, {"edit paste"}},
      {SelectAll, {"edit selectAll"}},
      {Minimize, {"minimize"}},
      {Maximize, {"toggleMaximize"}},
      {Fullscreen, {"toggleFullscreen"}},
      {CloseWindow, {"close"}},
  };
  for (const FocusedCase& c : cases) {
    RecordingRuntime runtime;
    auto focused = runtime.open("main");
    auto other = runtime.open("other");
    CountingAboutPresenter about;
    // The raw pointer stays valid because the runtime holds a shared_ptr to the window.
    perform(c.kind, focused.get(), runtime, about);
    EXPECT_EQ(focused->calls, c.focusedCalls) << infoFor(c.kind).name;
    EXPECT_TRUE(other->calls.empty()) << infoFor(c.kind).name;
    EXPECT_TRUE(runtime.exitCodes.empty()) << infoFor(c.kind).name;
    EXPECT_EQ(about.shown, 0) << infoFor(c.kind).name;
  }
}

// With no focused window these items touch no window at all, so perform does not fall back to a
// window from the runtime.
TEST(Perform, WindowActionsWithoutAFocusedWindowDoNothing) {
  for (StandardItem kind : {Undo, Copy, Minimize, Maximize, Fullscreen, CloseWindow}) {
    RecordingRuntime runtime;
    auto window = runtime.open("main");
    CountingAboutPresenter about;
    perform(kind, nullptr, runtime, about);
    EXPECT_TRUE(window->calls.empty()) << infoFor(kind).name;
  }
}

// Hide ignores focus and minimizes every window the runtime lists, even with a null focused
// window.
TEST(Perform, HideMinimizesEveryWindow) {
  RecordingRuntime runtime;
  auto first = runtime.open("main");
  auto second = runtime.open("second");
  CountingAboutPresenter about;
  perform(Hide, nullptr, runtime, about);
  EXPECT_EQ(first->calls, std::vector<std::string>{"minimize"});
  EXPECT_EQ(second->calls, std::vector<std::string>{"minimize"});
}

// Quit goes through the runtime's exit with status 0 and does not close the focused window itself.
TEST(Perform, QuitEndsTheLoopWithStatusZero) {
  RecordingRuntime runtime;
  auto window = runtime.open("main");
  CountingAboutPresenter about;
  perform(Quit, window.get(), runtime, about);
  EXPECT_EQ(runtime.exitCodes, std::vector<int>{0});
  EXPECT_TRUE(window->calls.empty());
}

TEST(Perform, AboutShowsTheAboutPanel) {
  RecordingRuntime runtime;
  auto window = runtime.open("main");
  CountingAboutPresenter about;
  perform(About, window.get(), runtime, about);
  EXPECT_EQ(about.shown, 1);
  EXPECT_TRUE(window->calls.empty());
}

// These kinds must leave every fake untouched: no window call, no exit and no About panel.
TEST(Perform, SystemOnlyItemsDoNothing) {
  for (StandardItem kind : {Services, HideOthers, ShowAll, BringAllToFront, Separator}) {
    RecordingRuntime runtime;
    auto window = runtime.open("main");
    CountingAboutPresenter about;
    perform(kind, window.get(), runtime, about);
    EXPECT_TRUE(window->calls.empty()) << infoFor(kind).name;
    EXPECT_TRUE(runtime.exitCodes.empty()) << infoFor(kind).name;
    EXPECT_EQ(about.shown, 0) << infoFor(kind).name;
  }
}

}  // namespace
}  // namespace trellis::menu

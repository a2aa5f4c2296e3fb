// Window record fields as the X server and the window manager see them:
// window functions, class, parent, keeping inside the screen, zoom keys.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gui_support.hpp"

namespace larkspan::guitest {
namespace {

// The Xvfb screen of the test run.
constexpr int kScreenWidth = 1920;
// Tests that keep windows inside the screen expect exactly these sizes and positions, so they must
// equal the display's dimensions.
constexpr int kScreenHeight = 1080;

// harness_ is optional so that each test can build the harness with its own window list and
// builder, through open() or directly.
class GuiWindowFields : public ::testing::Test {
 protected:
  void open(std::vector<trellis::WindowSettings> windows) {
    harness_.emplace(larkspanContext(std::move(windows)), larkspan::builder());
    ASSERT_TRUE(harness_->ok()) << harness_->error();
    // Turns the event loop for 300 ms before any X tool looks for the windows.
    harness_->runFor(300ms);
  }

  std::string tool(const std::vector<std::string>& argv) { return toolOutput(*harness_, argv); }
  // On failure it records a test failure and returns "", so callers check for an empty id.
  std::string xid(const trellis::WindowSettings& window) {
    auto id = xWindowId(*harness_, window.title);
    EXPECT_TRUE(id.has_value()) << id.error();
    return id.value_or("");
  }
  // One property as xprop prints it, after the "=" or ":".
  std::string property(const std::string& id, const std::string& name) {
    const std::string line = tool({"xprop", "-id", id, name});
    // Example: `WM_CLASS(STRING) = "a", "b"` gives `"a", "b"`; a line reporting "not found" for a
    // missing property gives an empty string.
    const auto mark = line.find_first_of("=:");
    if (line.find("not found") != std::string::npos || mark == std::string::npos) return {};
    std::string value = line.substr(mark + 1);
    while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    return value;
  }
  std::pair<int, int> size(const std::string& id) {
    // --shell prints KEY=value lines; a key that is missing comes back as -1.
    const std::string shell = tool({"xdotool", "getwindowgeometry", "--shell", id});
    auto number = [&shell](const std::string& key) {
      const auto at = shell.find(key + "=");
      return at == std::string::npos ? -1 : std::atoi(shell.c_str() + at + key.size() + 1);
    };
    return {number("WIDTH"), number("HEIGHT")};
  }

  std::optional<Harness> harness_;
};

// Only the tool window turns off maximize and minimize and gets a class and a parent; main keeps
// the defaults, which set neither hint.
TEST_F(GuiWindowFields, WindowManagerPropertiesFollowTheRecord) {
  trellis::WindowSettings main = testWindow("main", std::string(kStartPage));
  trellis::WindowSettings tool = testWindow("tool", std::string(kStartPage));
  tool.maximizable = false;
  tool.minimizable = false;
  tool.windowClassname = "larkspan-tool";
  tool.parent = "main";
  ASSERT_NO_FATAL_FAILURE(open({main, tool}));
  const std::string mainId = xid(main), toolId = xid(tool);
  ASSERT_FALSE(mainId.empty() || toolId.empty());

  EXPECT_EQ(property(toolId, "WM_CLASS"), "\"larkspan-tool\", \"larkspan-tool\"");
  // xprop names the parent in hexadecimal; xdotool gives decimal ids.
  char parentHex[32];
  // Example: decimal id 4194305 becomes "0x400001".
  std::snprintf(parentHex, sizeof parentHex, "0x%lx", std::strtoul(mainId.c_str(), nullptr, 10));
  EXPECT_EQ(property(toolId, "WM_TRANSIENT_FOR"), "window id # " + std::string(parentHex));
  // Motif hints: flags (1 = functions given), then functions: move 4, resize 2, close 32.
  EXPECT_EQ(property(toolId, "_MOTIF_WM_HINTS").substr(0, 9), "0x1, 0x26");

  // A window with no parent and no function limits carries neither property, so property() returns
  // "".
  EXPECT_EQ(property(mainId, "WM_TRANSIENT_FOR"), "");
  EXPECT_EQ(property(mainId, "_MOTIF_WM_HINTS"), "");
}

// Each case builds its harness directly rather than through open(), which would assert that the
// harness is ok.
TEST_F(GuiWindowFields, ParentsMustOpenBeforeTheirChildren) {
  struct Case {
    const char* what;
    std::vector<trellis::WindowSettings> windows;
  };
  trellis::WindowSettings orphan = testWindow("orphan", std::string(kStartPage));
  orphan.parent = "nobody";
  trellis::WindowSettings early = testWindow("early", std::string(kStartPage));
  early.parent = "late";
  const Case cases[] = {
      {"unknown parent", {orphan}},
      {"parent listed after the child", {early, testWindow("late", std::string(kStartPage))}},
  };
  for (const Case& c : cases) {
    Harness harness(larkspanContext(c.windows), larkspan::builder());
    // Failing to find the parent must fail the whole start: the error names WindowNotFound and no
    // window is left open.
    EXPECT_NE(harness.error().find("WindowNotFound"), std::string::npos) << c.what << ": " << harness.error();
    EXPECT_TRUE(harness.runtime().windows().empty()) << c.what;
  }
}

// Expected results on the 1920×1080 screen: kept shrinks to 1920×1080, margin to 1720×980, and
// placed (1800 + 400 and 1000 + 300 would overflow by 280 and 220) moves to 1520, 780.
TEST_F(GuiWindowFields, WindowsKeptInsideTheScreenFitTheWorkArea) {
  trellis::WindowSettings kept = testWindow("kept", std::string(kStartPage));
  kept.width = 4000;
  kept.height = 3000;
  kept.preventOverflow = true;
  trellis::WindowSettings margin = testWindow("margin", std::string(kStartPage));
  margin.width = 4000;
  margin.height = 3000;
  margin.preventOverflow = trellis::ScreenMargin{200, 100};
  trellis::WindowSettings placed = testWindow("placed", std::string(kStartPage));
  placed.x = 1800;
  placed.y = 1000;
  placed.width = 400;
  placed.height = 300;
  placed.preventOverflow = true;
  ASSERT_NO_FATAL_FAILURE(open({kept, margin, placed}));

  EXPECT_EQ(size(xid(kept)), std::make_pair(kScreenWidth, kScreenHeight));
  EXPECT_EQ(size(xid(margin)), std::make_pair(kScreenWidth - 200, kScreenHeight - 100));
  const std::string shell = tool({"xdotool", "getwindowgeometry", "--shell", xid(placed)});
  // The trailing newline keeps X=1520 from matching a longer number that starts with the same
  // digits.
  EXPECT_NE(shell.find("X=" + std::to_string(kScreenWidth - 400) + "\n"), std::string::npos) << shell;
  EXPECT_NE(shell.find("Y=" + std::to_string(kScreenHeight - 300) + "\n"), std::string::npos) << shell;
}

// Zooming in enlarges CSS pixels and so lowers innerWidth; ctrl+0 restores it and zooming out
// raises it, while the window without zoom keys keeps its width.
TEST_F(GuiWindowFields, ZoomKeysZoomOnlyWhenSwitchedOn) {
  trellis::WindowSettings zooming = testWindow("zooming", std::string(kStartPage));
  zooming.zoomHotkeysEnabled = true;
  trellis::WindowSettings fixed = testWindow("fixed", std::string(kStartPage));
  ASSERT_NO_FATAL_FAILURE(open({zooming, fixed}));
  ASSERT_TRUE(harness_->waitForLoad("zooming", kStartPage));
  ASSERT_TRUE(harness_->waitForLoad("fixed", kStartPage));

  auto innerWidth = [this](const std::string& label) {
    // A failed call yields -1, which then fails the comparisons.
    return harness_->call(label, "return window.innerWidth;").value_or(nlohmann::json(-1)).get<int>();
  };
  // --sync waits until the window has focus, --clearmodifiers keeps held modifiers out of the
  // chord, and 500 ms lets the zoom reach the page.
  auto press = [this](const trellis::WindowSettings& window, const std::string& keys) {
    const std::string id = xid(window);
    tool({"xdotool", "windowfocus", "--sync", id});
    tool({"xdotool", "key", "--clearmodifiers", keys});
    harness_->runFor(500ms);
  };

  const int zoomingWidth = innerWidth("zooming"), fixedWidth = innerWidth("fixed");
  press(zooming, "ctrl+plus");
  EXPECT_LT(innerWidth("zooming"), zoomingWidth);
  press(zooming, "ctrl+0");
  EXPECT_EQ(innerWidth("zooming"), zoomingWidth);
  press(zooming, "ctrl+minus");
  EXPECT_GT(innerWidth("zooming"), zoomingWidth);

  press(fixed, "ctrl+plus");
  EXPECT_EQ(innerWidth("fixed"), fixedWidth);
}

TEST_F(GuiWindowFields, AWindowWithAProxyFetchesThroughIt) {
  auto proxy = ChildProcess::start(
      {"/usr/bin/python3", std::string(LARKSPAN_SOURCE_DIR) + "/tools/testpages/recording_proxy.py"});
  ASSERT_TRUE(proxy.has_value()) << proxy.error();
  const std::optional<std::string> ready = proxy->readLine(20s);
  // The proxy prints "ready <port>" first and then one line for each request it forwards.
  ASSERT_TRUE(ready && ready->starts_with("ready ")) << proxy->output();
  // Skips the six characters of "ready " to keep only the port.
  auto proxyUrl = trellis::parseUrl("http://127.0.0.1:" + ready->substr(6));
  ASSERT_TRUE(proxyUrl.has_value());

  // The address does not resolve: only the proxy can answer it.
  trellis::WindowSettings proxied = testWindow("proxied", "http://larkspan-proxy-test.invalid/hello");
  proxied.proxyUrl = *proxyUrl;
  trellis::WindowSettings direct = testWindow("direct", "http://larkspan-proxy-test.invalid/direct");
  ASSERT_NO_FATAL_FAILURE(open({proxied, direct}));
  ASSERT_TRUE(harness_->waitForLoad("proxied", "http://larkspan-proxy-test.invalid/"));
  EXPECT_EQ(harness_->call("proxied", "return document.title;").value_or(nlohmann::json()), "via proxy");
  // Gives the proxy time to write its log lines before they are read.
  harness_->runFor(1s);

  const std::optional<std::string> request = proxy->readLine(5s);
  EXPECT_EQ(request, "GET http://larkspan-proxy-test.invalid/hello HTTP/1.1");
  // Drains everything the proxy has printed so far, so the search sees all of its requests; the
  // direct window's path must not be among them.
  proxy->poll();
  EXPECT_EQ(proxy->output().find("/direct"), std::string::npos) << proxy->output();
}

TEST_F(GuiWindowFields, AWindowWithADataFolderKeepsItsBrowsingDataThere) {
  TestPageServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  // A folder unique to this process, cleared first so that the cookie database found later comes
  // from this run.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("larkspan-data-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  trellis::WindowSettings own = testWindow("own", server.url("/plain.html"));
  own.dataDirectory = folder.string();
  harness_.emplace(larkspanContext({own}), server.builder());
  ASSERT_TRUE(harness_->ok()) << harness_->error();
  ASSERT_TRUE(harness_->waitForLoad("own", server.origin()));

  // max-age makes the cookie persistent, so it is expected to be written to the folder's cookie
  // database.
  auto cookie = harness_->call("own", "document.cookie = 'kept=yes; max-age=3600'; return document.cookie;");
  ASSERT_TRUE(cookie.has_value()) << cookie.error();
  EXPECT_EQ(*cookie, "kept=yes");
  const std::filesystem::path cookies = folder / "cookies.sqlite";
  EXPECT_TRUE(harness_->runUntil([&] {
    std::error_code ignored;
    // On error, file_size returns the largest unsigned value, which is > 0; checking `ignored`
    // keeps a missing file from counting.
    return std::filesystem::file_size(cookies, ignored) > 0 && !ignored;
  }, 10s));
  // The harness is closed before the folder is removed, so the browser has let go of its files.
  harness_.reset();
  std::filesystem::remove_all(folder);
}

// Timers of a page that is not shown run at full rate only when throttling
// is switched off.
TEST_F(GuiWindowFields, HiddenPagesAreThrottledUnlessSwitchedOff) {
  trellis::WindowSettings unthrottled = testWindow("unthrottled", std::string(kStartPage));
  unthrottled.visible = false;
  unthrottled.backgroundThrottling = trellis::BackgroundThrottling::Disabled;
  trellis::WindowSettings throttled = testWindow("throttled", std::string(kStartPage));
  throttled.visible = false;
  throttled.backgroundThrottling = trellis::BackgroundThrottling::Throttle;
  ASSERT_NO_FATAL_FAILURE(open({unthrottled, throttled}));
  ASSERT_TRUE(harness_->waitForLoad("unthrottled", kStartPage));
  ASSERT_TRUE(harness_->waitForLoad("throttled", kStartPage));

  // Returning visibilityState confirms that both pages count as hidden before any ticks are
  // compared.
  constexpr std::string_view kCountTicks = R"(
    window.__ticks = 0;
    setInterval(() => { window.__ticks += 1; }, 10);
    return document.visibilityState;)";
  EXPECT_EQ(harness_->call("unthrottled", kCountTicks).value_or(nlohmann::json()), "hidden");
  EXPECT_EQ(harness_->call("throttled", kCountTicks).value_or(nlohmann::json()), "hidden");
  harness_->runFor(3s);
  const int fast = harness_->call("unthrottled", "return window.__ticks;").value_or(nlohmann::json(0)).get<int>();
  const int slow = harness_->call("throttled", "return window.__ticks;").value_or(nlohmann::json(0)).get<int>();
  // A 10 ms interval over 3 s allows about 300 ticks. Example: with 280 unthrottled ticks, the
  // throttled page must stay below 70.
  EXPECT_GT(fast, 100);
  EXPECT_LT(slow * 4, fast) << slow << " ticks throttled, " << fast << " unthrottled";
}

}  // namespace
}  // namespace larkspan::guitest

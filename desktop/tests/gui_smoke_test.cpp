/*
 * Builds the app's own context from its embedded assets with one window on the local start page,
 * waits for that page to load, then calls the greet command through the page's global object and
 * expects the exact greeting text back.
 */
#include <gtest/gtest.h>

#include "harness.hpp"
#include "lib.hpp"
#include "embedded_assets.hpp"

namespace {

using trellis::testing::Harness;
using trellis::testing::testWindow;

trellis::Context contextWith(std::vector<trellis::WindowSettings> windows) {
  trellis::Context context = larkspan::inner(larkspan::embeddedAssets());
  context.settings.app.windows = std::move(windows);
  return context;
}

TEST(GuiSmoke, GreetFromTheStartPage) {
  Harness harness(contextWith({testWindow("main", "trellis://localhost/")}), larkspan::builder());
  ASSERT_TRUE(harness.ok()) << harness.error();
  ASSERT_TRUE(harness.waitForLoad("main", "trellis://localhost/"));
  auto answer = harness.call("main", "return await window.__TRELLIS__.core.invoke('greet', {name: 'Ada'});");
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, "Hello, Ada! You've been greeted from C++!");
}

}  // namespace

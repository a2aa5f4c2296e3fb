// The opener's page scripts in real web views under Xvfb: link clicks on a
// local and on a remote page, modifier keys, shadow trees, sub-frames, the
// `opener` member, and the link script without the global page object.
// Launches reach the stand-in desktop's default handler; reveals reach a
// stand-in file manager on the private session bus.
#include <gtest/gtest.h>

#include <set>

#include "file_manager.hpp"
#include "harness.hpp"
#include "opener/opener.hpp"
#include "opener_authority.hpp"
#include "page_server.hpp"
#include "stand_in_desktop.hpp"
#include "trellis/bridge/scripts.hpp"
#include "trellis/url.hpp"

namespace opener {
namespace {

using testing::StandInDesktop;
using trellis::testing::Harness;
using namespace std::chrono_literals;
using Launches = std::vector<std::vector<std::string>>;

// Links of every kind the link script must tell apart, a shadow tree and a sub-frame.
constexpr const char* kTestPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>links</title></head><body>
<a id="blank" target="_blank" href="https://example.com/blank">blank</a>
<a id="plain" href="https://example.com/plain">plain</a>
<a id="mail" target="_blank" href="mailto:someone@example.com">mail</a>
<a id="tel" target="_blank" href="tel:+442079460000">tel</a>
<a id="file" target="_blank" href="file:///etc/hostname">file</a>
<a id="local" target="_blank" href="trellis://localhost/index.html">local</a>
<a id="empty" target="_blank" href="">empty</a>
<a id="nohref" target="_blank">no href</a>
<a id="cancelled" target="_blank" href="https://example.com/cancelled">cancelled</a>
<a id="nested" target="_blank" href="https://example.com/nested"><span><b id="inner">nested</b></span></a>
<div id="host"></div>
<iframe id="frame" srcdoc='<a id="framed" target="_blank" href="https://example.com/framed">framed</a>'></iframe>
<script>
  document.getElementById('cancelled').addEventListener('click', (event) => event.preventDefault());
  const root = document.getElementById('host').attachShadow({ mode: 'open' });
  root.innerHTML = '<a target="_blank" href="https://example.com/shadow"><span id="shadowed">shadow</span></a>';
  window.shadowed = root.getElementById('shadowed');
</script>
</body></html>)";

// Clicks an element with a synthetic primary-button click (unless `init`
// says otherwise); answers whether the click's default action was cancelled.
std::string clickScript(std::string_view element, std::string_view init = "{}") {
  // The script runs as a function body, and its return value comes back to the test. dispatchEvent
  // returns false when a listener called preventDefault, so the script returns true for a
  // cancelled click. composed lets the event leave shadow trees. Members of `init` override the
  // defaults through Object.assign; for example "{button: 1}" makes a middle-button click.
  return "const element = " + std::string(element) +
         ";\nconst event = new MouseEvent('click', Object.assign({bubbles: true, cancelable: true, composed: true,"
         " button: 0, view: element.ownerDocument.defaultView}, " +
         std::string(init) + "));\nreturn !element.dispatchEvent(event);";
}
// Builds a lookup expression. The id is pasted between single quotes unescaped, so it must not
// contain a quote.
std::string byId(std::string_view id) { return "document.getElementById('" + std::string(id) + "')"; }

// Each test builds a fresh harness and window. The two servers serve the same page from different
// origins. The shared desktop's launch record is cleared in SetUp, so launches from earlier tests
// do not leak into later ones.
class OpenerPages : public ::testing::Test {
 protected:
  static StandInDesktop& desktop() { return StandInDesktop::get(); }

  void SetUp() override {
    desktop().clearLaunches();
    ASSERT_TRUE(localServer_.ok());
    ASSERT_TRUE(remoteServer_.ok());
  }

  // Opens the window "main" on the test page, served from the local origin
  // (the base address) or from another origin (a remote page).
  void open(bool local, bool globalPageObject = true) {
    // Only the local server's origin is set as the frontend location, so only its page counts as
    // local. The remote server's page loads in the same window under another origin.
    trellis::Context context;
    auto base = trellis::parseUrl(localServer_.origin() + "/");
    ASSERT_TRUE(base.has_value());
    context.settings.build.frontendDist.location = *base;
    context.settings.app.withGlobalPageObject = globalPageObject;
    context.settings.app.windows = {
        trellis::testing::testWindow("main", (local ? localServer_.origin() : remoteServer_.origin()) + "/links")};
    context.authority = testing::openerAuthority();
    // Without the global page object, neither the bridge's global script nor the opener's page
    // script is injected, which leaves only the facility's link script.
    if (globalPageObject)
      context.pageScripts = std::vector<std::string>{std::string(trellis::bridge::globalPageScript()),
                                                     std::string(pageScript())};
    trellis::Builder builder;
    // openLinks adds the link script to the window.
    builder.facility(facility(Options{.openLinks = true}));
    harness_ = std::make_unique<Harness>(std::move(context), std::move(builder));
    ASSERT_TRUE(harness_->ok()) << harness_->error();
    pageUrl_ = (local ? localServer_.origin() : remoteServer_.origin()) + "/links";
    // A failed ASSERT here only returns from open. The tests wrap open in ASSERT_NO_FATAL_FAILURE
    // so the test stops too.
    ASSERT_TRUE(waitForPage());
    // The shell's bridge set-up ran, so the link script has a way to the native side.
    ASSERT_EQ(eval("return typeof window.__TRELLIS_INTERNALS__;"), "object");
  }

  // Waits for the test page to finish loading. Each script call gets a long
  // timeout: a call that times out leaves its answer pending in the harness.
  bool waitForPage() {
    // Polls for up to 30 s until the test page itself reports complete. A document at another
    // address does not match pageUrl_, even when it is complete.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      auto state = harness_->call("main", "return [document.readyState, location.href];", 30s);
      if (state && (*state)[0] == "complete" && (*state)[1] == pageUrl_) return true;
      harness_->runFor(50ms);
    }
    return false;
  }

  // Whether the click was cancelled.
  bool click(std::string_view element, std::string_view init = "{}") {
    auto result = harness_->call("main", clickScript(element, init), 30s);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error());
    // Anything other than a boolean true, including a failed call, counts as not cancelled.
    return result && result->is_boolean() && result->get<bool>();
  }

  nlohmann::json eval(std::string_view body) {
    auto result = harness_->call("main", body, 30s);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error());
    // On failure a null JSON value is returned, which differs from every expected string.
    return result ? *result : nlohmann::json();
  }

  // Waits for `count` launches while the loop runs, then a little longer to
  // catch any that should not have happened.
  Launches launchesAfter(std::size_t count) {
    // runUntil keeps the loop turning so that launches arriving later can be recorded. The extra
    // 300 ms catches surplus launches, so launchesAfter(0) still waits before the test expects an
    // empty record.
    harness_->runUntil([&] { return desktop().launches().size() >= count; }, 10s);
    harness_->runFor(300ms);
    return desktop().launches();
  }

  // Expected launch records: each one is the default handler's tag followed by the address.
  Launches opened(std::initializer_list<std::string> urls) {
    Launches launches;
    for (const auto& url : urls) launches.push_back({StandInDesktop::kDefaultTag, url});
    return launches;
  }

  testing::PageServer localServer_{kTestPage};
  testing::PageServer remoteServer_{kTestPage};
  std::unique_ptr<Harness> harness_;
  std::string pageUrl_;
};

TEST_F(OpenerPages, ABlankTargetLinkOnALocalPageOpensInTheDefaultHandlerAndThePageStays) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  // A true result means the click's default action was cancelled. The unchanged address shows the
  // web view did not navigate.
  EXPECT_TRUE(click(byId("blank")));
  EXPECT_EQ(launchesAfter(1), opened({"https://example.com/blank"}));
  EXPECT_EQ(eval("return location.href;"), pageUrl_);
}

TEST_F(OpenerPages, MailAndTelephoneLinksAreTakenOver) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  EXPECT_TRUE(click(byId("mail")));
  ASSERT_EQ(launchesAfter(1).size(), 1u);
  EXPECT_TRUE(click(byId("tel")));
  const auto launches = launchesAfter(2);
  ASSERT_EQ(launches.size(), 2u);
  // Compared as a set, because the two launches may be recorded in either order.
  EXPECT_EQ((std::set<std::vector<std::string>>(launches.begin(), launches.end())),
            (std::set<std::vector<std::string>>{{StandInDesktop::kDefaultTag, "mailto:someone@example.com"},
                                                {StandInDesktop::kDefaultTag, "tel:+442079460000"}}));
}

// With Control or Shift, a link without a target is also taken over. Each click launches again, so
// the same address is recorded twice.
TEST_F(OpenerPages, ControlOrShiftTakesOverAnOrdinaryLink) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  EXPECT_TRUE(click(byId("plain"), "{ctrlKey: true}"));
  ASSERT_EQ(launchesAfter(1), opened({"https://example.com/plain"}));
  EXPECT_TRUE(click(byId("plain"), "{shiftKey: true}"));
  EXPECT_EQ(launchesAfter(2), opened({"https://example.com/plain", "https://example.com/plain"}));
  EXPECT_EQ(eval("return location.href;"), pageUrl_);
}

// Meta, Alt, other buttons and Ctrl+Alt all leave the click uncancelled. The page's own
// preventDefault makes click() report true for "cancelled", yet nothing launches.
TEST_F(OpenerPages, MetaAltOtherButtonsAndCancelledClicksAreLeftAlone) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  EXPECT_FALSE(click(byId("blank"), "{metaKey: true}"));
  EXPECT_FALSE(click(byId("blank"), "{altKey: true}"));
  EXPECT_FALSE(click(byId("blank"), "{ctrlKey: true, altKey: true}"));
  EXPECT_FALSE(click(byId("blank"), "{button: 1}"));
  EXPECT_FALSE(click(byId("blank"), "{button: 2}"));
  // Cancelled by the page itself before the link script saw it.
  EXPECT_TRUE(click(byId("cancelled")));
  EXPECT_TRUE(launchesAfter(0).empty());
  EXPECT_EQ(eval("return location.href;"), pageUrl_);
}

// file:, the app's own scheme, an empty href and a missing href are not cancelled, and none of
// them launches anything.
TEST_F(OpenerPages, OtherSchemesAndEmptyAddressesAreLeftToTheWebView) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  EXPECT_FALSE(click(byId("file")));
  EXPECT_FALSE(click(byId("local")));
  EXPECT_FALSE(click(byId("empty")));
  EXPECT_FALSE(click(byId("nohref")));
  EXPECT_TRUE(launchesAfter(0).empty());
}

// The link is found from a descendant of the anchor, and from inside an open shadow tree.
TEST_F(OpenerPages, TheAnchorIsFoundFromNestedElementsAndInsideShadowTrees) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  EXPECT_TRUE(click(byId("inner")));
  ASSERT_EQ(launchesAfter(1), opened({"https://example.com/nested"}));
  EXPECT_TRUE(click("window.shadowed"));
  EXPECT_EQ(launchesAfter(2), opened({"https://example.com/nested", "https://example.com/shadow"}));
}

// Waits for the srcdoc frame to contain its anchor. The frame gets no global page object, and its
// click is left alone.
TEST_F(OpenerPages, ClicksInsideASubFrameAreNotTakenOver) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  ASSERT_TRUE(harness_->runUntil(
      [&] { return eval("const d = document.getElementById('frame').contentDocument;"
                        " return !!(d && d.getElementById('framed'));") == true; },
      10s));
  EXPECT_FALSE(click("document.getElementById('frame').contentDocument.getElementById('framed')"));
  EXPECT_EQ(eval("return typeof document.getElementById('frame').contentWindow.__TRELLIS__;"), "undefined");
  EXPECT_TRUE(launchesAfter(0).empty());
}

// On a remote page the click is still cancelled, but nothing launches. A direct openUrl call then
// rejects with the ACL refusal for the command.
TEST_F(OpenerPages, OnARemotePageTheClickIsCancelledButNothingOpens) {
  ASSERT_NO_FATAL_FAILURE(open(false));
  EXPECT_TRUE(click(byId("blank")));
  EXPECT_TRUE(launchesAfter(0).empty());
  EXPECT_EQ(eval("return location.href;"), pageUrl_);
  // The refusal the link script does not observe.
  EXPECT_EQ(eval("try { await window.__TRELLIS__.opener.openUrl('https://example.com/'); return 'opened'; }"
                 " catch (error) { return error; }"),
            "Command plugin:opener|open_url not allowed by ACL");
}

// The opener member is non-writable and non-configurable, and its frozen value has exactly three
// keys. openUrl resolves to null and launches the address with its space intact. Scope refusals, a
// missing argument and the ACL refusal of open_path all reject with their text, and still only one
// launch is recorded.
TEST_F(OpenerPages, TheOpenerMemberCallsTheFacility) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  EXPECT_EQ(eval("const d = Object.getOwnPropertyDescriptor(window.__TRELLIS__, 'opener');"
                 " return [d.writable, d.configurable, Object.isFrozen(d.value), Object.keys(d.value).sort()];"),
            nlohmann::json::parse(R"([false, false, true, ["openPath", "openUrl", "revealItemInDir"]])"));
  EXPECT_EQ(eval("return await window.__TRELLIS__.opener.openUrl('https://example.com/from page');"), nullptr);
  EXPECT_EQ(launchesAfter(1), opened({"https://example.com/from page"}));

  const auto refusal = [&](std::string_view call) {
    return eval("try { await window.__TRELLIS__.opener." + std::string(call) +
                "; return 'resolved'; } catch (error) { return error; }");
  };
  EXPECT_EQ(refusal("openUrl('javascript:alert(1)')"), "Not allowed to open url javascript:alert(1)");
  EXPECT_EQ(refusal("openUrl('HTTPS://example.com/')"), "Not allowed to open url HTTPS://example.com/");
  EXPECT_EQ(refusal("openUrl('https://example.com/', 'firefox')"),
            "Not allowed to open url https://example.com/ with firefox");
  EXPECT_EQ(refusal("openUrl()"),
            "invalid args `url` for command `open_url`: command open_url missing required key url");
  EXPECT_EQ(refusal("openPath('/tmp')"), "Command plugin:opener|open_path not allowed by ACL");
  EXPECT_EQ(launchesAfter(1).size(), 1u);
}

TEST_F(OpenerPages, RevealItemInDirReachesTheFileManager) {
  // The file manager must own its name before the page calls revealItemInDir. A single path and a
  // list each make one ShowItems call.
  testing::FileManagerStandIn fileManager;
  ASSERT_TRUE(fileManager.ready());
  ASSERT_NO_FATAL_FAILURE(open(true));
  const std::string folder = desktop().makeFolder("reveal from page");
  const std::string first = desktop().writeFile(folder, "one.txt");
  const std::string second = desktop().writeFile(folder, "two.txt");
  // Items arrive as file URIs with the space percent-encoded, so "reveal from page" becomes
  // reveal%20from%20page.
  const std::string base = "file://" + desktop().root() + "/files/reveal%20from%20page";
  EXPECT_EQ(eval("return await window.__TRELLIS__.opener.revealItemInDir(" + nlohmann::json(first).dump() + ");"),
            nullptr);
  EXPECT_EQ(eval("return await window.__TRELLIS__.opener.revealItemInDir(" +
                 nlohmann::json({first, second}).dump() + ");"),
            nullptr);
  EXPECT_EQ(fileManager.shownItems(),
            (std::vector<std::vector<std::string>>{{base + "/one.txt"}, {base + "/one.txt", base + "/two.txt"}}));
}

// Without window.__TRELLIS__, a blank-target click is still taken over and launched.
TEST_F(OpenerPages, TheLinkScriptWorksWithoutTheGlobalPageObject) {
  ASSERT_NO_FATAL_FAILURE(open(true, /*globalPageObject=*/false));
  EXPECT_EQ(eval("return typeof window.__TRELLIS__;"), "undefined");
  EXPECT_TRUE(click(byId("blank")));
  EXPECT_EQ(launchesAfter(1), opened({"https://example.com/blank"}));
}

// After load, the page replaces composedPath, URL and Array.prototype.includes. The test expects
// the click to be taken over and launched all the same.
TEST_F(OpenerPages, PageScriptsCannotTakeTheLinkScriptsBridgeAway) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  // A page that replaces the global functions the link script relies on.
  eval("Event.prototype.composedPath = () => []; window.URL = function () { throw new Error('x'); };"
       " Array.prototype.includes = () => false; return null;");
  EXPECT_TRUE(click(byId("blank")));
  EXPECT_EQ(launchesAfter(1), opened({"https://example.com/blank"}));
}

}  // namespace
}  // namespace opener

// The desktop is installed for the whole run, except when only listing tests, and removed after
// all tests finish.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests)) opener::testing::StandInDesktop::install();
  const int status = RUN_ALL_TESTS();
  opener::testing::StandInDesktop::uninstall();
  return status;
}

// Frames: a call is classified by the calling frame's own address, never by
// the main frame's. Sub-frames get no global page object; what script in a
// frame can reach is that frame's own raw bridge hook, and a cross-origin
// frame cannot reach another frame's objects at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_support.hpp"

namespace larkspan::guitest {
namespace {

// Page-side helpers, defined once per document in the main frame:
// __addFrame(src) appends an iframe and waits for its load;
// __askFrame(frame, request) posts a request to a relay frame and waits for its answer;
// __callHook(hook, key, command, args) calls a raw hook and reports how it ended.
constexpr std::string_view kFrameHelpers = R"(
  window.__addFrame = (src) => new Promise((loaded) => {
    const frame = document.createElement('iframe');
    frame.onload = () => loaded(frame);
    frame.src = src;
    document.body.appendChild(frame);
  });
  window.__addSrcdocFrame = () => new Promise((loaded) => {
    const frame = document.createElement('iframe');
    frame.onload = () => loaded(frame);
    frame.srcdoc = '<p>inline</p>';
    document.body.appendChild(frame);
  });
  let nextId = 1;
  window.__askFrame = (frame, request) => new Promise((answered) => {
    const id = nextId++;
    window.addEventListener('message', function listener(event) {
      if (!event.data || event.data.id !== id) return;
      window.removeEventListener('message', listener);
      answered(event.data);
    });
    frame.contentWindow.postMessage(Object.assign({ id }, request), '*');
  });
  window.__callHook = (hook, key, command, args) =>
    hook(key, command, 'application/json', JSON.stringify(args)).then(
      (value) => ({ outcome: 'resolved', value }),
      (value) => ({ outcome: 'rejected', value }));
  return true;
)";

std::string greeting(std::string_view name) { return "Hello, " + std::string(name) + "! You've been greeted from C++!"; }

nlohmann::json callOutcome(std::string_view outcome, std::string value) {
  return {{"outcome", std::string(outcome)}, {"value", std::move(value)}};
}

// Asks a relay frame (tools/testpages/pages/relay.js) to call with the right key.
std::string relayCall(std::string_view key, std::string_view command, std::string_view argsJson) {
  return "const frame = document.querySelector('iframe');"
         "const answer = await __askFrame(frame, {kind: 'call', key: " + jsString(key) + ", command: " +
         jsString(command) + ", args: " + std::string(argsJson) + "});"
         "return {outcome: answer.outcome, value: answer.value};";
}

// Calls the first iframe's own hook from the parent (same origin only).
std::string parentCallsFrameHook(std::string_view key, std::string_view command, std::string_view argsJson) {
  return "const frame = document.querySelector('iframe');"
         "return await __callHook(frame.contentWindow.__trellisBridgeHook, " + jsString(key) + ", " +
         jsString(command) + ", " + std::string(argsJson) + ");";
}

class GuiFrames : public ::testing::Test {
 protected:
  void open(const std::string& mainAddress) {
    ASSERT_TRUE(server_.ok()) << server_.error();
    harness_.emplace(larkspanContext({testWindow("main", mainAddress)}), server_.builder());
    ASSERT_TRUE(harness_->ok()) << harness_->error();
    ASSERT_TRUE(harness_->waitForLoad("main", mainAddress));
    ASSERT_EQ(harness_->call("main", kFrameHelpers).value_or(false), true);
  }
  nlohmann::json run(const std::string& body) {
    auto answer = harness_->call("main", body);
    EXPECT_TRUE(answer.has_value()) << answer.error();
    return answer.value_or(nlohmann::json());
  }

  TestPageServer server_;
  std::optional<Harness> harness_;
};

TEST_F(GuiFrames, RemoteFrameInsideTheStartPageIsRemote) {
  open(std::string(kStartPage));
  const std::string key = harness_->bridgeKey();
  run("await __addFrame(" + jsString(server_.url("/relay.html")) + "); return true;");

  // What the remote sub-frame has: its own raw hook, no global page object,
  // and no way into the local parent's objects.
  EXPECT_EQ(run("const seen = await __askFrame(document.querySelector('iframe'), {kind: 'probe'});"
                "delete seen.id; return seen;"),
            (nlohmann::json{{"hook", "function"},
                            {"global", "undefined"},
                            {"internals", "undefined"},
                            {"parentGlobal", "blocked: SecurityError"}}));

  // Even with the launch's key, its calls are classified by its own address.
  EXPECT_EQ(run(relayCall(key, "greet", "{name: 'Ada'}")),
            callOutcome("rejected", "Command greet not allowed by ACL"));
  EXPECT_EQ(run(relayCall(key, "plugin:window|title", "{}")),
            callOutcome("rejected", "Command plugin:window|title not allowed by ACL"));

  // The local main frame itself is still local.
  auto own = invokeFromPage(*harness_, "main", "'greet'", "{name: 'Ada'}");
  ASSERT_TRUE(own.has_value()) << own.error();
  EXPECT_EQ(*own, resolved(greeting("Ada")));
}

TEST_F(GuiFrames, LocalFrameInsideTheStartPageIsLocal) {
  open(std::string(kStartPage));
  const std::string key = harness_->bridgeKey();
  run("await __addFrame('trellis://localhost/frame'); return true;");

  // Same origin: the parent can see the frame has no page objects, only the hook.
  EXPECT_EQ(run("const w = document.querySelector('iframe').contentWindow;"
                "return [typeof w.__TRELLIS__, typeof w.__TRELLIS_INTERNALS__, typeof w.__trellisBridgeHook];"),
            (nlohmann::json{"undefined", "undefined", "function"}));
  EXPECT_EQ(run(parentCallsFrameHook(key, "greet", "{name: 'Ada'}")), callOutcome("resolved", greeting("Ada")));
  EXPECT_EQ(run(parentCallsFrameHook(key, "plugin:window|title", "{}")),
            callOutcome("resolved", uniqueTitle("main")));
}

TEST_F(GuiFrames, InlineFramesOfTheStartPageAreNotLocal) {
  open(std::string(kStartPage));
  const std::string key = harness_->bridgeKey();
  struct Case {
    std::string name;
    std::string addFrame;
  };
  const std::vector<Case> cases = {
      {"about:blank", "await __addFrame('about:blank');"},
      {"srcdoc", "await __addSrcdocFrame();"},
  };
  for (const Case& frame : cases) {
    SCOPED_TRACE(frame.name);
    run("document.querySelectorAll('iframe').forEach((f) => f.remove());" + frame.addFrame + "return true;");
    EXPECT_EQ(run(parentCallsFrameHook(key, "greet", "{name: 'Ada'}")),
              callOutcome("rejected", "Command greet not allowed by ACL"));
  }
}

TEST_F(GuiFrames, LocalFrameInsideARemotePageCannotBeUsedByIt) {
  open(server_.url("/plain.html"));
  run("await __addFrame('trellis://localhost/'); return true;");

  // The frame did load (its window exists and counts its own sub-frames) ...
  EXPECT_EQ(run("return document.querySelector('iframe').contentWindow.frames.length;"), 0);
  // ... but the remote parent cannot reach its hook, its objects or its document.
  const std::vector<std::string> reaches = {
      "w.__trellisBridgeHook",
      "w.__TRELLIS__",
      "w.document.title",
      "w.eval('1')",
  };
  for (const std::string& reach : reaches) {
    SCOPED_TRACE(reach);
    EXPECT_EQ(run("const w = document.querySelector('iframe').contentWindow;"
                  "try { " + reach + "; return 'reached'; } catch (error) { return error.name; }"),
              "SecurityError");
  }
  // Navigating the frame to script is not running script in it either.
  EXPECT_EQ(run("const frame = document.querySelector('iframe');"
                "frame.src = 'javascript:parent.postMessage(typeof __trellisBridgeHook, \"*\")';"
                "const heard = await new Promise((done) => {"
                "  window.addEventListener('message', (e) => done('heard ' + e.data), {once: true});"
                "  setTimeout(() => done('nothing'), 1000); });"
                "return heard;"),
            "nothing");

  // The remote parent's own calls stay remote with the local frame present.
  auto own = invokeFromPage(*harness_, "main", "'greet'", "{name: 'Ada'}");
  ASSERT_TRUE(own.has_value()) << own.error();
  EXPECT_EQ(*own, rejected("Command greet not allowed by ACL"));
}

TEST_F(GuiFrames, RemoteFrameInsideARemotePageIsRemote) {
  open(server_.url("/plain.html"));
  const std::string key = harness_->bridgeKey();
  run("await __addFrame(" + jsString(server_.url("/relay.html")) + "); return true;");
  EXPECT_EQ(run(relayCall(key, "greet", "{name: 'Ada'}")),
            callOutcome("rejected", "Command greet not allowed by ACL"));
  // Same origin as the parent: it can reach the parent's object, which is just as remote.
  EXPECT_EQ(run("return (await __askFrame(document.querySelector('iframe'), {kind: 'probe'})).parentGlobal;"),
            "object");
}

}  // namespace
}  // namespace larkspan::guitest

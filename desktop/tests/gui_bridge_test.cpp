// Bridge decisions as pages see them, through real web views: remote pages
// are refused, the start page in "main" gets its granted commands and greet,
// other windows get greet only; bad input is rejected and the next call works.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_support.hpp"
#include "trellis/bridge/failure_texts.hpp"

namespace larkspan::guitest {
namespace {

// One call made from a page: the command and the arguments as JavaScript
// expressions (empty arguments: none given), and what the page must see.
struct PageCall {
  std::string name;
  std::string commandJs;
  std::string argsJs;
  // Compared whole, so a rejection text must match character for character.
  Outcome expected;
};

// Runs the calls in order in one window. A call that gets no outcome at all ends the remaining
// calls, while a wrong outcome is reported and the loop goes on.
void expectOutcomes(Harness& harness, std::string_view label, const std::vector<PageCall>& calls) {
  for (const PageCall& call : calls) {
    SCOPED_TRACE(call.name);
    auto outcome = invokeFromPage(harness, label, call.commandJs, call.argsJs);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(*outcome, call.expected);
  }
}

// Spells out the expected text instead of calling greet, so a change to greet's wording shows up
// as a failure.
std::string greeting(std::string_view name) { return "Hello, " + std::string(name) + "! You've been greeted from C++!"; }

// Array buffers, typed arrays and plain arrays all get this text, as the cases below show.
constexpr std::string_view kBytesPayloadText =
    "invalid args `name` for command `greet`: command greet expected a value for key name but the IPC call used a "
    "bytes payload";
// JSON strings, numbers, null, booleans, no arguments and a differently cased key all end with
// this text.
constexpr std::string_view kMissingNameText =
    "invalid args `name` for command `greet`: command greet missing required key name";

// The page comes from the test server, so its origin is remote. With no remote addresses in the
// capability, even greet is refused by the permission check before it runs.
TEST(GuiBridge, RemotePageIsRefusedEveryCommand) {
  TestPageServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  Harness harness(larkspanContext({testWindow("main", server.url("/plain.html"))}), server.builder());
  ASSERT_TRUE(harness.ok()) << harness.error();
  ASSERT_TRUE(harness.waitForLoad("main", server.origin()));

  expectOutcomes(harness, "main",
                 {
                     {"greet", "'greet'", "{name: 'Ada'}", rejected("Command greet not allowed by ACL")},
                     {"app version", "'plugin:app|version'", "",
                      rejected("Command plugin:app|version not allowed by ACL")},
                     {"opener open_url", "'plugin:opener|open_url'", "{url: 'https://example.com/'}",
                      rejected("Command plugin:opener|open_url not allowed by ACL")},
                     {"window title", "'plugin:window|title'", "",
                      rejected("Command plugin:window|title not allowed by ACL")},
                 });
}

TEST(GuiBridge, StartPageInMainGetsGreetAndItsGrants) {
  // The start page is local, so main's default grants apply to it.
  const trellis::WindowSettings main = testWindow("main", std::string(kStartPage));
  Harness harness(larkspanContext({main}), larkspan::builder());
  ASSERT_TRUE(harness.ok()) << harness.error();
  ASSERT_TRUE(harness.waitForLoad("main", kStartPage));

  // Markup, quotes, blanks and non-ASCII text must come back unchanged, because greet adds no
  // escaping.
  const std::string markup = "<b>Ada</b> & \"Bob\" 'Cy'";
  const std::string nonAscii = "Zoë, Ωμέγα, 日本語, 🌷";
  // In the tray case the permission check passes but no facility handles the command, so lookup
  // fails as not found. The bytes cases get greet's bytes-payload text, and a non-string name gets
  // greetNameArgument's type detail.
  expectOutcomes(
      harness, "main",
      {
          {"empty name", "'greet'", "{name: ''}", resolved(greeting(""))},
          {"markup and quotes", "'greet'", "{name: " + jsString(markup) + "}", resolved(greeting(markup))},
          {"non-ASCII", "'greet'", "{name: " + jsString(nonAscii) + "}", resolved(greeting(nonAscii))},
          {"blanks kept", "'greet'", "{name: '  Ada \\t'}", resolved(greeting("  Ada \t"))},
          {"other members ignored", "'greet'", "{name: 'Ada', extra: [1, 2]}", resolved(greeting("Ada"))},
          {"window title", "'plugin:window|title'", "", resolved(main.title)},
          {"set_title not granted", "'plugin:window|set_title'", "{value: 'Hacked'}",
           rejected("Command plugin:window|set_title not allowed by ACL")},
          {"tray has no facility", "'plugin:tray|new'", "{}", rejected("Command new not found")},
          {"ArrayBuffer", "'greet'", "new Uint8Array([65, 100, 97]).buffer", rejected(std::string(kBytesPayloadText))},
          {"Uint8Array", "'greet'", "new Uint8Array([65, 100, 97])", rejected(std::string(kBytesPayloadText))},
          {"plain array", "'greet'", "[65, 100, 97]", rejected(std::string(kBytesPayloadText))},
          {"capital G", "'Greet'", "{name: 'Ada'}", rejected("Command Greet not found")},
          {"integer name", "'greet'", "{name: 42}",
           rejected("invalid args `name` for command `greet`: invalid type: integer `42`, expected a borrowed string")},
          {"no arguments", "'greet'", "", rejected(std::string(kMissingNameText))},
          {"capital N", "'greet'", "{Name: 'Ada'}", rejected(std::string(kMissingNameText))},
      });

  // The refused set_title changed nothing.
  EXPECT_EQ(harness.window("main")->title(), main.title);
}

// The capability names only "main", so shell commands are refused here. Greet still resolves,
// because the application's own command does not depend on the capability's windows.
TEST(GuiBridge, StartPageInAnotherWindowGetsGreetOnly) {
  Harness harness(larkspanContext({testWindow("other", std::string(kStartPage))}), larkspan::builder());
  ASSERT_TRUE(harness.ok()) << harness.error();
  ASSERT_TRUE(harness.waitForLoad("other", kStartPage));

  expectOutcomes(harness, "other",
                 {
                     {"window title", "'plugin:window|title'", "",
                      rejected("Command plugin:window|title not allowed by ACL")},
                     {"app version", "'plugin:app|version'", "",
                      rejected("Command plugin:app|version not allowed by ACL")},
                     {"greet", "'greet'", "{name: 'Ada'}", resolved(greeting("Ada"))},
                 });
}

// --- bad input through the real bridge ----------------------------------------------

TEST(GuiBridge, BadInputIsRejectedAndTheNextCallWorks) {
  // Each bad call is followed by a good greet, so a call that broke the bridge's state fails on
  // its follow-up instead of passing quietly.
  Harness harness(larkspanContext({testWindow("main", std::string(kStartPage))}), larkspan::builder());
  ASSERT_TRUE(harness.ok()) << harness.error();
  ASSERT_TRUE(harness.waitForLoad("main", kStartPage));

  namespace texts = trellis::bridge::texts;
  // Command names are limited to 1024 bytes: 1024 passes the check and fails at lookup, while 1025
  // is refused. A lone surrogate cannot be encoded as UTF-8, so that name is refused before
  // lookup. Nesting of 500 passes the depth check and fails at the type check, and 600 goes past
  // 512 and is refused outright.
  const std::vector<PageCall> badCalls = {
      {"empty command name", "''", "{}", rejected(std::string(texts::kEmptyCommandName))},
      {"2000-byte command name", "'g'.repeat(2000)", "{}", rejected(std::string(texts::kCommandNameTooLong))},
      {"1025-byte command name", "'g'.repeat(1025)", "{}", rejected(std::string(texts::kCommandNameTooLong))},
      {"1024-byte command name", "'g'.repeat(1024)", "{}", rejected("Command " + std::string(1024, 'g') + " not found")},
      {"lone high surrogate", "'\\uD800'", "{name: 'Ada'}", rejected(std::string(texts::kCommandNameNotUtf8))},
      {"lone low surrogate inside", "'gr\\uDC00eet'", "{name: 'Ada'}", rejected(std::string(texts::kCommandNameNotUtf8))},
      // Must not reach greet: the name as sent is not "greet".
      {"greet and a lone surrogate", "'greet\\uD800'", "{name: 'Ada'}", rejected(std::string(texts::kCommandNameNotUtf8))},
      {"JSON text", "'greet'", "'Ada'", rejected(std::string(kMissingNameText))},
      {"JSON number", "'greet'", "42", rejected(std::string(kMissingNameText))},
      {"JSON null", "'greet'", "null", rejected(std::string(kMissingNameText))},
      {"JSON boolean", "'greet'", "true", rejected(std::string(kMissingNameText))},
      {"nesting deeper than 512", "'greet'", "{name: Array.from({length: 600}).reduce((inner) => [inner], [])}",
       rejected(std::string(texts::kJsonTooDeep))},
      {"nesting of 500", "'greet'", "{name: Array.from({length: 500}).reduce((inner) => [inner], [])}",
       rejected("invalid args `name` for command `greet`: invalid type: sequence, expected a borrowed string")},
  };
  // Each bad call and its follow-up go through separately, so a failed assertion stops only that
  // one call.
  for (const PageCall& call : badCalls) {
    expectOutcomes(harness, "main", {call});
    expectOutcomes(harness, "main", {{"after " + call.name, "'greet'", "{name: 'Ada'}", resolved(greeting("Ada"))}});
  }
}

// 65 MiB is over the limit both as JSON text and as bytes, while 64 MiB of bytes is just under it.
TEST(GuiBridge, PayloadsOverSixtyFourMebibytesAreRejectedAndTheNextCallWorks) {
  Harness harness(larkspanContext({testWindow("main", std::string(kStartPage))}), larkspan::builder());
  ASSERT_TRUE(harness.ok()) << harness.error();
  ASSERT_TRUE(harness.waitForLoad("main", kStartPage));

  const Outcome tooLarge = rejected(std::string(trellis::bridge::texts::kBodyTooLarge));
  expectOutcomes(harness, "main",
                 {
                     {"65 MiB JSON", "'greet'", "{name: 'x'.repeat(65 * 1024 * 1024)}", tooLarge},
                     {"65 MiB bytes", "'greet'", "new Uint8Array(65 * 1024 * 1024)", tooLarge},
                     // Just under the bound the bytes reach the command, which refuses a bytes payload.
                     {"64 MiB bytes", "'greet'", "new Uint8Array(64 * 1024 * 1024)",
                      rejected(std::string(kBytesPayloadText))},
                     {"after the large payloads", "'greet'", "{name: 'Ada'}", resolved(greeting("Ada"))},
                 });
}

// --- wrong key --------------------------------------------------------------------------

// A same-origin sub-frame of the start page keeps the raw per-frame hook (the
// shell's set-up takes it off the main frame only), so the parent can call it
// with any key it likes.
constexpr std::string_view kOpenLocalFrame = R"(
  const frame = document.createElement('iframe');
  frame.src = 'trellis://localhost/frame';
  await new Promise((loaded) => { frame.onload = loaded; document.body.appendChild(frame); });
  window.__testFrame = frame;
  return typeof frame.contentWindow.__trellisBridgeHook;
)";

// Sets the slot to 'pending' before calling, so a promise that never settles leaves that value to
// read later. The script returns true at once instead of waiting on the promise.
std::string callHookScript(std::string_view key, std::string_view slot) {
  return "window." + std::string(slot) + " = 'pending';"
         "window.__testFrame.contentWindow.__trellisBridgeHook(" + jsString(key) +
         ", 'greet', 'application/json', JSON.stringify({name: 'Ada'}))"
         ".then((v) => { window." + std::string(slot) + " = 'resolved: ' + v; },"
         " (e) => { window." + std::string(slot) + " = 'rejected: ' + e; });"
         "return true;";
}

TEST(GuiBridge, WrongKeyCallNeverSettlesAndLogsOneLineWithoutTheKey) {
  Harness harness(larkspanContext({testWindow("main", std::string(kStartPage))}), larkspan::builder());
  ASSERT_TRUE(harness.ok()) << harness.error();
  ASSERT_TRUE(harness.waitForLoad("main", kStartPage));
  auto hook = harness.call("main", kOpenLocalFrame);
  ASSERT_TRUE(hook.has_value()) << hook.error();
  // The sub-frame's hook must be a function, or the calls below would test nothing.
  ASSERT_EQ(*hook, "function");

  const std::string key = harness.bridgeKey();
  ASSERT_FALSE(key.empty());
  std::string lastCharFlipped = key;
  // A key ending in '0' gets '1' and any other ending gets '0', so the result differs from the
  // real key in exactly its last character.
  lastCharFlipped.back() = lastCharFlipped.back() == '0' ? '1' : '0';
  // The wrong keys cover a changed character, an empty key, one character too many and the first
  // half of the real key, so neither a length match nor a prefix match is enough.
  const std::vector<std::pair<std::string, std::string>> wrongKeys = {
      {"last character changed", lastCharFlipped},
      {"empty", ""},
      {"one character longer", key + "0"},
      {"prefix", key.substr(0, key.size() / 2)},
  };
  for (const auto& [name, wrongKey] : wrongKeys) {
    SCOPED_TRACE(name);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(harness.call("main", callHookScript(wrongKey, "__wrongKeyCall")).has_value());
    // Gives any answer time to arrive. None should, so the slot must still read 'pending'.
    harness.runFor(1500ms);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    auto state = harness.call("main", "return window.__wrongKeyCall;");
    ASSERT_TRUE(state.has_value()) << state.error();
    EXPECT_EQ(*state, "pending");
    // Exactly one newline, at the very end, means one complete line per refused call.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
    EXPECT_TRUE(logged.ends_with('\n')) << logged;
    EXPECT_EQ(logged.find(key), std::string::npos) << "the real key was written to standard error";
  }

  // The same hook with the right key answers: the calls above were dropped for their key alone.
  ASSERT_TRUE(harness.call("main", callHookScript(key, "__rightKeyCall")).has_value());
  // Polls until the promise settles, because a call with the right key is answered.
  ASSERT_TRUE(harness.runUntil([&] {
    auto state = harness.call("main", "return window.__rightKeyCall;");
    return state && *state != "pending";
  }));
  EXPECT_EQ(harness.call("main", "return window.__rightKeyCall;").value_or(""), "resolved: " + greeting("Ada"));
}

}  // namespace
}  // namespace larkspan::guitest

/*
 * Tests how the bridge decides a call from a page. The key check comes before everything else, and
 * the ACL refusal comes before payload parsing. After that the call goes to a facility or an
 * application command. BridgeFixture wires a test runtime, a permission authority built from
 * grantTable, the shell facilities and a command table. Its call method sends one request from a
 * fresh window and returns the last answer, if any. The Decision table covers grants, refusals and
 * error texts. The single tests cover wrong keys, release of the responder, free locks during a
 * command, failing commands, and what an invocation carries.
 */
#include <gtest/gtest.h>

#include <thread>

#include "commands.hpp"
#include "test_support.hpp"
#include "trellis/acl/authority.hpp"
#include "trellis/bridge/bridge.hpp"
#include "trellis/bridge/failure_texts.hpp"
#include "trellis/bridge/origin.hpp"
#include "trellis/facilities/shell_facilities.hpp"

namespace trellis::bridge {
namespace {

using testing::Answer;
using testing::AnswerLog;
using testing::rejected;
using testing::resolved;

// The key the bridge is built with. The wrong-key tests change it by value or by one character of
// length.
constexpr std::string_view kKey = "00112233445566778899aabbccddeeff";
// A local page; the LocalGrant entries in grantTable match it.
constexpr std::string_view kLocalPage = "trellis://localhost/index.html";
// A remote page; no grant in grantTable matches it.
constexpr std::string_view kDashboard = "https://app.larkspan.com/dashboard";

// A grant table shaped like the application's: local pages in "main" only.
acl::GrantTable grantTable(bool hasApplicationManifest) {
  // Each listed command gets one grant for windows matching the glob main, from local pages only.
  // set_title is left out, so a command that exists can still be refused. hasApplicationManifest
  // decides whether application commands such as greet are governed at all.
  acl::GrantTable table;
  for (const char* name : {"plugin:window|title", "plugin:app|version", "plugin:app|name", "plugin:app|identifier",
                           "plugin:app|trellis_version", "plugin:tray|new", "plugin:image|new"}) {
    table.allowed[name].push_back(acl::CommandGrant{
        .scopeId = std::nullopt, .windows = {acl::Glob("main")}, .webviews = {}, .origin = acl::LocalGrant{}});
  }
  table.hasApplicationManifest = hasApplicationManifest;
  return table;
}

// The package name, the 0.1.1 version and the identifier are what the app facility's name, version
// and identifier rows expect back.
Context testContext() {
  Context context;
  context.package.name = "Larkspan";
  context.package.version = SemVer{.major = 0, .minor = 1, .patch = 1, .pre = {}, .build = {}};
  context.settings.identifier = "com.larkspan.desktop";
  return context;
}

// A bridge wired as the shell wires it: the shell's facilities and greet.
class BridgeFixture {
 public:
  // authority_ is kept so tests can build a second Bridge over the same grants. bridge_ is
  // declared last, so it is destroyed before the facilities it was given pointers to.
  explicit BridgeFixture(bool hasApplicationManifest = false, CommandTable commands = larkspan::commandTable())
      : runtime_(testContext()),
        authority_(std::make_shared<acl::PermissionAuthority>(
            std::map<std::string, acl::FacilityManifest, std::less<>>{}, grantTable(hasApplicationManifest))),
        facilities_(facilities::shellFacilities()) {
    BridgeSetup setup{.key = BridgeKey::fromText(std::string(kKey)),
                      .baseAddress = baseAddress(AppSettings{}),
                      .authority = authority_,
                      .facilities = {},
                      .commands = std::move(commands)};
    // The setup gets raw pointers; facilities_ keeps ownership for the fixture's lifetime.
    for (auto& facility : facilities_) setup.facilities.push_back(facility.get());
    bridge_ = std::make_unique<Bridge>(runtime_, std::move(setup));
  }

  // Each call uses a fresh TestWindow with the given label and a fresh AnswerLog. It returns
  // nullopt when the responder was never used, which is how a dropped call shows.
  std::optional<Answer> call(std::string_view frameUrl, std::string label, std::string command,
                             std::string body = "{}", std::string contentType = "application/json",
                             std::string key = std::string(kKey)) {
    AnswerLog log;
    auto window = std::make_shared<testing::TestWindow>(label, "Larkspan");
    bridge_->handle(Request{.key = std::move(key),
                            .command = std::move(command),
                            .frameUrl = std::string(frameUrl),
                            .mainFrame = true,
                            .contentType = std::move(contentType),
                            .body = std::move(body)},
                    window, label, log.responder());
    return log.last();
  }

  const std::shared_ptr<acl::PermissionAuthority>& authority() const { return authority_; }

 private:
  testing::TestRuntime runtime_;
  std::shared_ptr<acl::PermissionAuthority> authority_;
  std::vector<std::unique_ptr<Facility>> facilities_;
  std::unique_ptr<Bridge> bridge_;
};

// A main-frame request from the local page with an empty JSON body. It is used by tests that drive
// a Bridge of their own.
Request localRequest(std::string key, std::string command) {
  return Request{.key = std::move(key),
                 .command = std::move(command),
                 .frameUrl = std::string(kLocalPage),
                 .mainFrame = true,
                 .contentType = "application/json",
                 .body = "{}"};
}

// Expected greet answers come from greet itself, so the table does not fix the greeting text.
std::string greeting(std::string_view name) { return larkspan::greet(name); }

struct DecisionCase {
  const char* title;
  std::string_view frameUrl;
  std::string label;
  std::string command;
  std::string body;
  std::string contentType;
  Answer expected;
};

class Decision : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(Decision, AnswersAsTheManifestSays) {
  const auto& c = GetParam();
  BridgeFixture fixture;
  // A fresh fixture for each row, so no state carries from one row to the next.
  const auto answer = fixture.call(c.frameUrl, c.label, c.command, c.body, c.contentType);
  ASSERT_TRUE(answer.has_value()) << "the call was not answered";
  EXPECT_EQ(*answer, c.expected);
}

constexpr const char* kJson = "application/json";

// Window globs match the whole label, so main2 is refused. Remote frames and unparsable addresses
// are both refused. Facility and command names are case-sensitive and need the bar. The channel
// fetch command resolves for both a local non-main window and a remote page. A granted but absent
// facility answers not found with only the part after the bar. Without an application manifest,
// greet is ungoverned locally but still refused remotely. Fixed texts cover bad payloads, the
// content type, and empty, non-UTF-8 or 2000-character names.
INSTANTIATE_TEST_SUITE_P(
    Table, Decision,
    ::testing::Values(
        DecisionCase{"granted_title", kLocalPage, "main", "plugin:window|title", "{}", kJson, resolved("Larkspan")},
        DecisionCase{"other_window_refused", kLocalPage, "settings", "plugin:window|title", "{}", kJson,
                     rejected("Command plugin:window|title not allowed by ACL")},
        DecisionCase{"label_prefix_refused", kLocalPage, "main2", "plugin:window|title", "{}", kJson,
                     rejected("Command plugin:window|title not allowed by ACL")},
        DecisionCase{"remote_refused", kDashboard, "main", "plugin:window|title", "{}", kJson,
                     rejected("Command plugin:window|title not allowed by ACL")},
        DecisionCase{"not_granted", kLocalPage, "main", "plugin:window|set_title", R"({"title":"x"})", kJson,
                     rejected("Command plugin:window|set_title not allowed by ACL")},
        DecisionCase{"app_version", kLocalPage, "main", "plugin:app|version", "{}", kJson, resolved("0.1.1")},
        DecisionCase{"app_name", kLocalPage, "main", "plugin:app|name", "{}", kJson, resolved("Larkspan")},
        DecisionCase{"app_identifier", kLocalPage, "main", "plugin:app|identifier", "{}", kJson,
                     resolved("com.larkspan.desktop")},
        DecisionCase{"trellis_version", kLocalPage, "main", "plugin:app|trellis_version", "{}", kJson,
                     resolved("0.1.0")},
        DecisionCase{"remote_version_refused", kDashboard, "main", "plugin:app|version", "{}", kJson,
                     rejected("Command plugin:app|version not allowed by ACL")},
        DecisionCase{"greet_local", kLocalPage, "main", "greet", R"({"name":"Ada"})", kJson,
                     resolved(greeting("Ada"))},
        DecisionCase{"greet_local_other_window_not_governed", kLocalPage, "settings", "greet", R"({"name":"Ada"})",
                     kJson, resolved(greeting("Ada"))},
        DecisionCase{"greet_remote_refused", kDashboard, "main", "greet", R"({"name":"Ada"})", kJson,
                     rejected("Command greet not allowed by ACL")},
        DecisionCase{"greet_bad_address_is_remote", "::nonsense::", "main", "greet", R"({"name":"Ada"})", kJson,
                     rejected("Command greet not allowed by ACL")},
        DecisionCase{"greet_capital_not_found", kLocalPage, "main", "Greet", R"({"name":"Ada"})", kJson,
                     rejected("Command Greet not found")},
        DecisionCase{"unknown_application_command", kLocalPage, "main", "nosuch", "{}", kJson,
                     rejected("Command nosuch not found")},
        DecisionCase{"facility_without_bar_refused", kLocalPage, "main", "plugin:window", "{}", kJson,
                     rejected("Command plugin:window not allowed by ACL")},
        DecisionCase{"unknown_facility_refused", kLocalPage, "main", "plugin:nosuch|title", "{}", kJson,
                     rejected("Command plugin:nosuch|title not allowed by ACL")},
        DecisionCase{"facility_letter_case_refused", kLocalPage, "main", "plugin:WINDOW|title", "{}", kJson,
                     rejected("Command plugin:WINDOW|title not allowed by ACL")},
        DecisionCase{"command_letter_case_refused", kLocalPage, "main", "plugin:window|Title", "{}", kJson,
                     rejected("Command plugin:window|Title not allowed by ACL")},
        DecisionCase{"channel_fetch_local", kLocalPage, "settings", "plugin:__TRELLIS_CHANNEL__|fetch",
                     R"({"id":7})", kJson, resolved(nullptr)},
        DecisionCase{"channel_fetch_remote", kDashboard, "main", "plugin:__TRELLIS_CHANNEL__|fetch", R"({"id":7})",
                     kJson, resolved(nullptr)},
        DecisionCase{"tray_granted_but_absent", kLocalPage, "main", "plugin:tray|new", "{}", kJson,
                     rejected("Command new not found")},
        DecisionCase{"image_granted_but_not_built", kLocalPage, "main", "plugin:image|new", "{}", kJson,
                     rejected("Command new not found")},
        DecisionCase{"greet_bytes", kLocalPage, "main", "greet", "\x01\x02", "application/octet-stream",
                     rejected("invalid args `name` for command `greet`: command greet expected a value for key "
                              "name but the IPC call used a bytes payload")},
        DecisionCase{"greet_not_an_object", kLocalPage, "main", "greet", "[1]", kJson,
                     rejected("invalid args `name` for command `greet`: command greet missing required key name")},
        DecisionCase{"invalid_json", kLocalPage, "main", "greet", "{", kJson, rejected(texts::kInvalidJson)},
        DecisionCase{"refusal_before_payload", kDashboard, "main", "greet", "{", kJson,
                     rejected("Command greet not allowed by ACL")},
        DecisionCase{"bad_content_type", kLocalPage, "main", "greet", "{}", "text/plain",
                     rejected(texts::kUnsupportedContentType)},
        DecisionCase{"empty_name", kLocalPage, "main", "", "{}", kJson, rejected(texts::kEmptyCommandName)},
        DecisionCase{"name_not_utf8", kLocalPage, "main", "gr\xff", "{}", kJson,
                     rejected(texts::kCommandNameNotUtf8)},
        DecisionCase{"name_too_long", kLocalPage, "main", std::string(2000, 'g'), "{}", kJson,
                     rejected(texts::kCommandNameTooLong)}),
    [](const auto& info) { return std::string(info.param.title); });

// With an application manifest but no grant for greet, greet is refused even from the local main
// window. The channel fetch command still resolves.
TEST(Decision, ApplicationManifestGovernsApplicationCommands) {
  BridgeFixture fixture(/*hasApplicationManifest=*/true);
  EXPECT_EQ(fixture.call(kLocalPage, "main", "greet", R"({"name":"Ada"})"),
            rejected("Command greet not allowed by ACL"));
  EXPECT_EQ(fixture.call(kLocalPage, "main", "plugin:__TRELLIS_CHANNEL__|fetch"), resolved(nullptr));
}

TEST(Decision, WrongKeyIsDroppedWithOneLineThatHidesTheKey) {
  BridgeFixture fixture;
  // Wrong keys tried: a different value, an empty key, one character too many and one too few.
  // Each gets no answer and exactly one stderr line, kWrongKeyLine, which must not contain the
  // real key.
  for (std::string wrong : {std::string("ffeeddccbbaa99887766554433221100"), std::string(), std::string(kKey) + "0",
                            std::string(kKey.substr(0, 31))}) {
    ::testing::internal::CaptureStderr();
    const auto answer = fixture.call(kLocalPage, "main", "greet", R"({"name":"Ada"})", kJson, wrong);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(answer.has_value()) << "a call with a wrong key must never be answered";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err, texts::kWrongKeyLine);
    EXPECT_EQ(err.find(kKey), std::string::npos);
  }
}

// Calls that would be refused by the ACL, or would hit the empty-name error, are still dropped
// without an answer when the key is wrong.
TEST(Decision, WrongKeyDropsEvenCallsThatWouldBeRefused) {
  BridgeFixture fixture;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(fixture.call(kDashboard, "main", "plugin:window|set_title", "{", kJson, "x").has_value());
  EXPECT_FALSE(fixture.call(kLocalPage, "main", "", "{}", kJson, "x").has_value());
  ::testing::internal::GetCapturedStderr();
}

// The lambda holds the only other shared_ptr to held, so watch expires only once the responder and
// its captures are destroyed. The inner block ends the Bridge before the check, so a dropped call
// must not leak its responder.
TEST(Decision, DroppedCallReleasesItsResponder) {
  BridgeFixture fixture;
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  Responder responder([held = std::move(held)](bool, std::string) {});
  ::testing::internal::CaptureStderr();
  {
    testing::TestRuntime runtime(testContext());
    Bridge bridge(runtime, BridgeSetup{.key = BridgeKey::fromText(std::string(kKey)),
                                       .baseAddress = baseAddress(AppSettings{}),
                                       .authority = fixture.authority(),
                                       .facilities = {},
                                       .commands = larkspan::commandTable()});
    bridge.handle(localRequest("wrong", "greet"),
                  std::make_shared<testing::TestWindow>("main", "t"), "main", std::move(responder));
  }
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(watch.expired());
}

TEST(Decision, LocksAreFreeWhileTheCommandRuns) {
  std::shared_ptr<acl::PermissionAuthority> authority;
  std::shared_ptr<Window> seenWindow;
  // authority is captured by reference and set after the fixture is built, before call runs the
  // command. The command reports the window it was given so its label can be checked afterwards.
  BridgeFixture fixture(false, [&](Invocation& invocation) {
    seenWindow = invocation.window;
    // Taken from another thread: a lock still held by the bridge would block here.
    std::thread([&] {
      auto authorityLock = authority->lock();
      auto windowLock = invocation.window->lock();
    }).join();
    invocation.responder.resolve(Json("ran"));
    return true;
  });
  authority = fixture.authority();
  EXPECT_EQ(fixture.call(kLocalPage, "main", "anything"), resolved("ran"));
  ASSERT_NE(seenWindow, nullptr);
  EXPECT_EQ(seenWindow->label(), "main");
}

TEST(Decision, CommandThatThrowsIsRejectedAndTheProcessGoesOn) {
  // A thrown exception becomes a kCommandFailed rejection. stderr is captured to keep the bridge's
  // output out of the test log.
  BridgeFixture fixture(false, [](Invocation&) -> bool { throw std::runtime_error("boom"); });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(fixture.call(kLocalPage, "main", "anything"), rejected(texts::kCommandFailed));
  ::testing::internal::GetCapturedStderr();
}

TEST(Decision, AnswerThatCannotBeEncodedIsRejected) {
  // An answer that cannot be encoded as JSON reaches the page as kCommandFailed rather than as the
  // value.
  BridgeFixture fixture(false, [](Invocation& invocation) {
    invocation.responder.resolve(Json(std::string("\xff")));  // not UTF-8: JSON cannot carry it
    return true;
  });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(fixture.call(kLocalPage, "main", "anything"), rejected(texts::kCommandFailed));
  ::testing::internal::GetCapturedStderr();
}

TEST(Decision, InvocationCarriesTheGrantsAndTheCommandPart) {
  std::vector<acl::CommandGrant> grants;
  std::string command;
  BridgeFixture fixture;
  // Grants of a facility call reach the facility; see them through a facility of the test's own.
  struct Probe final : Facility {
    std::vector<acl::CommandGrant>* grants;
    std::string* command;
    std::string_view name() const override { return "window"; }
    bool handle(Invocation& invocation) override {
      *grants = invocation.grants;
      *command = invocation.command;
      invocation.responder.resolve(Json(true));
      return true;
    }
  } probe;
  probe.grants = &grants;
  probe.command = &command;
  testing::TestRuntime runtime(testContext());
  // This Bridge shares the fixture's authority but lists only probe and no application commands.
  Bridge bridge(runtime, BridgeSetup{.key = BridgeKey::fromText(std::string(kKey)),
                                     .baseAddress = baseAddress(AppSettings{}),
                                     .authority = fixture.authority(),
                                     .facilities = {&probe},
                                     .commands = {}});
  AnswerLog log;
  bridge.handle(localRequest(std::string(kKey), "plugin:window|title"),
                std::make_shared<testing::TestWindow>("main", "t"), "main", log.responder());
  EXPECT_EQ(log.last(), resolved(true));
  // The facility sees only the part after the bar.
  EXPECT_EQ(command, "title");
  // One grant matched: the window title entry from grantTable, with its single main glob.
  ASSERT_EQ(grants.size(), 1u);
  ASSERT_EQ(grants[0].windows.size(), 1u);
  EXPECT_EQ(grants[0].windows[0].pattern(), "main");
}

}  // namespace
}  // namespace trellis::bridge

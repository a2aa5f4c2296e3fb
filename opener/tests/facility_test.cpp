// The facility as the bridge drives it: the command table, the URL scope in
// front of the system handler, argument errors, and the page scripts. The
// system handler is replaced by a recorder: it is the edge of the world here
// (launch_test.cpp covers the real one).
#include <gtest/gtest.h>

#include <optional>

#include "opener_authority.hpp"
#include "opener_facility.hpp"
#include "scripts.hpp"
#include "trellis/runtime.hpp"

namespace opener {
namespace {

// One request the recording handler saw: which operation, its target and the program, if any.
// Defaulted equality lets tests compare whole call lists.
struct Call {
  std::string what;
  std::string target;
  std::optional<std::string> program;
  bool operator==(const Call&) const = default;
};

// Takes the place of the system handler. It appends each request to a vector owned by the fixture
// and answers with failWith, which stays a success until a test sets an error.
class RecordingHandler final : public SystemHandler {
 public:
  explicit RecordingHandler(std::vector<Call>& calls) : calls_(calls) {}
  Outcome openUrl(std::string_view url, std::optional<std::string_view> program) override {
    return record("url", url, program);
  }
  Outcome openPath(std::string_view path, std::optional<std::string_view> program) override {
    return record("path", path, program);
  }
  // Reveals are recorded as one entry per path and answered at once, synchronously, through
  // `done`.
  void revealItems(std::vector<std::string> paths, std::function<void(Outcome)> done) override {
    for (const auto& path : paths) calls_.push_back({"reveal", path, {}});
    done({});
  }
  // Only openUrl and openPath return this value; revealItems always reports success.
  Outcome failWith;  // set to an error to make every launch fail

 private:
  // Copies the views into owned strings, because the caller's buffers need not outlive the call.
  Outcome record(std::string what, std::string_view target, std::optional<std::string_view> program) {
    calls_.push_back({std::move(what), std::string(target),
                      program ? std::optional<std::string>(std::string(*program)) : std::nullopt});
    return failWith;
  }
  // A reference into the fixture. calls_ is declared before facility_, so the vector is destroyed
  // after the facility and the handler it owns.
  std::vector<Call>& calls_;
};

// A runtime with no windows and no custom schemes. Its only working part is the authority built by
// openerAuthority, through which grants are checked.
class TestRuntime final : public trellis::Runtime {
 public:
  TestRuntime() { context_.authority = testing::openerAuthority(); }
  const trellis::Context& context() const override { return context_; }
  std::vector<std::shared_ptr<trellis::Window>> windows() const override { return {}; }
  std::shared_ptr<trellis::Window> window(std::string_view) const override { return nullptr; }
  bool isCustomScheme(std::string_view) const override { return false; }
  void exit(int) override {}

 private:
  trellis::Context context_;
};

// What the responder received: whether the call resolved, and the JSON text of its value or error.
struct Answer {
  bool ok = false;
  std::string json;
};

class OpenerFacilityTest : public ::testing::Test {
 protected:
  // Keeps a raw pointer to the handler before handing ownership to the facility, so that tests can
  // still set failWith afterwards.
  OpenerFacilityTest() {
    auto handler = std::make_unique<RecordingHandler>(calls_);
    handler_ = handler.get();
    facility_ = facility(Options{}, std::move(handler));
  }

  // Sends one call as the bridge would, with the grants the manifest gives
  // the command; nothing when the facility does not know the command.
  std::optional<Answer> call(std::string command, trellis::Payload payload) {
    // Stays empty if the responder is never called. Because the recorder answers synchronously, a
    // known command has answered by the time handle returns.
    std::optional<Answer> answer;
    // Asks for the command's grants as a local-origin call from window and webview "main". If
    // checkCall refuses, the call still goes out, with no grants, so the facility's own checks
    // decide.
    const auto grants = runtime_.context().authority->checkCall("plugin:opener|" + command, "main", "main",
                                                                trellis::acl::LocalOrigin{});
    trellis::Invocation invocation{
        .command = std::move(command),
        .payload = std::move(payload),
        .grants = grants.value_or(std::vector<trellis::acl::CommandGrant>{}),
        .window = nullptr,
        .webviewLabel = "main",
        .runtime = &runtime_,
        .responder = trellis::Responder([&answer](bool ok, std::string json) { answer = Answer{ok, std::move(json)}; }),
    };
    // handle returns false for commands the facility does not own; that case maps to nullopt.
    if (!facility_->handle(invocation)) return std::nullopt;
    return answer;
  }

  std::vector<Call> calls_;
  RecordingHandler* handler_ = nullptr;
  TestRuntime runtime_;
  std::unique_ptr<trellis::Facility> facility_;
};

// Error answers arrive JSON-encoded, so expected texts go through the same encoding before
// comparing; a quote in the text, for example, becomes \".
std::string jsonText(std::string_view text) { return trellis::Json(std::string(text)).dump(); }

// Command names match exactly: "Open_url" differs only in case and is still unknown. An empty
// object still counts as handled, because the facility answers it with an argument error.
TEST_F(OpenerFacilityTest, IsNamedOpenerAndKnowsItsThreeCommands) {
  EXPECT_EQ(facility_->name(), "opener");
  EXPECT_FALSE(call("open", trellis::Json::object()).has_value());
  EXPECT_FALSE(call("Open_url", trellis::Json::object()).has_value());
  EXPECT_TRUE(call("open_url", trellis::Json::object()).has_value());
  EXPECT_TRUE(call("open_path", trellis::Json::object()).has_value());
  EXPECT_TRUE(call("reveal_item_in_dir", trellis::Json::object()).has_value());
}

// The address carries spaces, quotes, a newline and a trailing "--foo". It must reach the handler
// unchanged, and success resolves with JSON null.
TEST_F(OpenerFacilityTest, OpenUrlHandsTheAddressOverExactlyAsChecked) {
  const std::string address = "https://example.com/a b?q=\"x\"&r='y'\n--foo";
  const auto answer = call("open_url", trellis::Json{{"url", address}});
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->ok) << answer->json;
  EXPECT_EQ(answer->json, "null");
  EXPECT_EQ(calls_, (std::vector<Call>{{"url", address, {}}}));
}

struct RefusedCase {
  const char* name;
  trellis::Json arguments;
  std::string refusal;
};

const RefusedCase kRefused[] = {
    {"javascript", {{"url", "javascript:alert(1)"}}, "Not allowed to open url javascript:alert(1)"},
    {"file", {{"url", "file:///etc/passwd"}}, "Not allowed to open url file:///etc/passwd"},
    {"capitals", {{"url", "HTTPS://example.com"}}, "Not allowed to open url HTTPS://example.com"},
    {"no_slashes", {{"url", "https:example.com"}}, "Not allowed to open url https:example.com"},
    {"option", {{"url", "--foo"}}, "Not allowed to open url --foo"},
    {"option_value", {{"url", "-e x"}}, "Not allowed to open url -e x"},
    {"with_program", {{"url", "https://example.com"}, {"with", "firefox"}},
     "Not allowed to open url https://example.com with firefox"},
};

class OpenUrlRefusals : public OpenerFacilityTest, public ::testing::WithParamInterface<RefusedCase> {};

// The refusal must come before the handler is reached, so the recorder must stay empty.
TEST_P(OpenUrlRefusals, RejectWithTheRefusalTextAndOpenNothing) {
  const auto answer = call("open_url", GetParam().arguments);
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->json, jsonText(GetParam().refusal));
  EXPECT_TRUE(calls_.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenUrlRefusals, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// The key is misnamed, so the answer is the argument error, not a scope refusal, and nothing is
// launched.
TEST_F(OpenerFacilityTest, ArgumentErrorsComeBeforeTheScopeAndOpenNothing) {
  const auto answer = call("open_url", trellis::Json{{"address", "https://example.com"}});
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->json,
            jsonText("invalid args `url` for command `open_url`: command open_url missing required key url"));
  EXPECT_TRUE(calls_.empty());
}

// A failing handler's error text is passed back unchanged as the rejection.
TEST_F(OpenerFacilityTest, ALaunchFailureRejectsWithItsText) {
  handler_->failWith = std::unexpected(std::string("Failed to open url https://example.com: no handler"));
  const auto answer = call("open_url", trellis::Json{{"url", "https://example.com"}});
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->json, jsonText("Failed to open url https://example.com: no handler"));
}

// With a null runtime there is no authority to read scopes from. open_url is still handled, but it
// rejects without reaching the handler.
TEST_F(OpenerFacilityTest, WithoutARuntimeOpenUrlRefuses) {
  std::optional<Answer> answer;
  trellis::Invocation invocation{.command = "open_url",
                                 .payload = trellis::Json{{"url", "https://example.com"}},
                                 .grants = {},
                                 .window = nullptr,
                                 .webviewLabel = "main",
                                 .runtime = nullptr,
                                 .responder = trellis::Responder([&answer](bool ok, std::string json) {
                                   answer = Answer{ok, std::move(json)};
                                 })};
  ASSERT_TRUE(facility_->handle(invocation));
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->ok);
  EXPECT_TRUE(calls_.empty());
}

// open_path reaches the handler directly, even with an option-like path and a named program,
// because no URL scope is checked for it.
TEST_F(OpenerFacilityTest, OpenPathTakesNoUrlScope) {
  const auto answer = call("open_path", trellis::Json{{"path", "/tmp/-e x"}, {"with", "editor"}});
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->ok) << answer->json;
  EXPECT_EQ(calls_, (std::vector<Call>{{"path", "/tmp/-e x", "editor"}}));
}

// The answer comes from the handler's done callback. The recorder calls it at once, so the answer
// is there when call returns.
TEST_F(OpenerFacilityTest, RevealAnswersWhenTheHandlerIsDone) {
  const auto answer = call("reveal_item_in_dir", trellis::Json{{"paths", {"/tmp/a", "/tmp/b"}}});
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->ok) << answer->json;
  EXPECT_EQ(calls_, (std::vector<Call>{{"reveal", "/tmp/a", {}}, {"reveal", "/tmp/b", {}}}));
}

// Here facility() is called without a handler. The link script is added only when openLinks is
// set, and then only for the main frame.
TEST(OpenerScripts, TheLinkScriptComesOnlyWithOpenLinks) {
  EXPECT_TRUE(facility(Options{.openLinks = false})->pageScripts().empty());
  const auto scripts = facility(Options{.openLinks = true})->pageScripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].source, linkScript());
  EXPECT_TRUE(scripts[0].mainFrameOnly);
}

// A plain text search: the page script must name all three commands and the global page object,
// and the link script must call open_url.
TEST(OpenerScripts, ThePageScriptCallsTheThreeCommands) {
  const std::string_view script = pageScript();
  for (const char* needle : {"plugin:opener|open_url", "plugin:opener|open_path", "plugin:opener|reveal_item_in_dir",
                             "window.__TRELLIS__"})
    EXPECT_NE(script.find(needle), std::string_view::npos) << needle;
  EXPECT_NE(linkScript().find("plugin:opener|open_url"), std::string_view::npos);
}

}  // namespace
}  // namespace opener

/*
 * Implements Harness, which builds a real App from a context and a builder's parts, opens its
 * windows and drives its backend loop from the test. runUntil is the basic pump: it runs loop
 * iterations until a predicate holds or a deadline passes, and runFor, call and waitForLoad are
 * built on it. call asks the backend to evaluate script in a window and pumps the loop until the
 * answer arrives. waitForLoad repeats call to poll the document state. If construction fails, the
 * App's diagnostic is kept in error_.
 */
#include "harness.hpp"

#include <thread>

#include "app/app.hpp"

namespace trellis::testing {

WindowSettings testWindow(std::string label, std::string address) {
  WindowSettings window;
  window.label = std::move(label);
  auto url = parseUrl(address);
  // An address that parseUrl accepts becomes an external URL; anything else is kept whole as an
  // app path.
  window.url = url ? WindowUrl{ExternalUrl{*url}} : WindowUrl{AppPath{address}};
  window.title = "Test window " + window.label;
  return window;
}

Harness::Harness(Context context, Builder builder) {
  auto parts = std::move(builder).release();
  app_ = std::make_unique<App>(std::move(context), std::move(*parts));
  // Windows are opened only after a successful build; on failure error_ holds the diagnostic and
  // nothing is opened.
  if (auto built = app_->build(); !built) {
    error_ = built.error().diagnostic();
    return;
  }
  if (auto opened = app_->openWindows(); !opened) error_ = opened.error().diagnostic();
}

Harness::~Harness() {
  // The destructor is defined here because the header only forward-declares App, and unique_ptr
  // needs the complete type to destroy it.
  app_.reset();
}

Runtime& Harness::runtime() { return *app_; }
std::shared_ptr<Window> Harness::window(std::string_view label) { return app_->window(label); }
const std::string& Harness::bridgeKey() const { return app_->bridgeKey().text(); }
std::optional<int> Harness::exitCode() const { return app_->exitCode(); }

bool Harness::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The predicate is checked before each iteration, so one that is already true returns at once,
  // and one that turns true after the deadline still counts as success.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    app_->backend().iterate(false);
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

void Harness::runFor(std::chrono::milliseconds duration) {
  // The predicate never holds, so this always runs out the full duration.
  runUntil([] { return false; }, duration);
}

std::expected<nlohmann::json, std::string> Harness::call(std::string_view label, std::string_view body,
                                                         std::chrono::milliseconds timeout) {
  auto target = window(label);
  if (!target) return std::unexpected("no window labelled " + std::string(label));
  // The answer may arrive after a timeout, so it lands in storage it shares.
  auto result = std::make_shared<std::optional<platform::Backend::ScriptResult>>();
  app_->backend().evaluate(*target, std::string(body), [result](platform::Backend::ScriptResult r) {
    *result = std::move(r);
  });
  // On timeout the callback may still fire later; the lambda's copy of the shared_ptr keeps its
  // target alive until then.
  if (!runUntil([&result] { return result->has_value(); }, timeout)) return std::unexpected("script timed out");
  const platform::Backend::ScriptResult& answer = **result;
  if (!answer) return std::unexpected(answer.error());
  // Parsing with exceptions disabled yields a discarded value on bad input, which is reported with
  // the raw text.
  auto parsed = nlohmann::json::parse(*answer, nullptr, false);
  if (parsed.is_discarded()) return std::unexpected("result is not JSON: " + *answer);
  return parsed;
}

bool Harness::waitForLoad(std::string_view label, std::string_view prefix, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // Each probe may take up to two seconds; a failed or timed-out probe just falls through to the
    // next attempt.
    auto state = call(label, "return [document.readyState, location.href];", 2s);
    // An empty prefix matches every address because every string starts with it.
    if (state && (*state)[0] == "complete" && (*state)[1].get<std::string>().starts_with(prefix)) return true;
    runFor(50ms);
  }
  return false;
}

}  // namespace trellis::testing

// Stand-ins for the backend at the edge of the bridge: a window with a fixed
// title, a runtime with a context and custom schemes that can report window
// events, and a recorder of the answers a call receives.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "trellis/bridge/invocation.hpp"
#include "trellis/context.hpp"
#include "trellis/runtime.hpp"
#include "trellis/window.hpp"

namespace trellis::testing {

class TestWindow final : public Window {
 public:
  TestWindow(std::string label, std::string title) : Window(std::move(label)), title_(std::move(title)) {}

  std::string title() const override { return title_; }
  void setTitle(const std::string& title) override { title_ = title; }
  std::string currentUrl() const override { return {}; }
  void close() override {}
  void minimize() override {}
  void toggleMaximize() override {}
  void toggleFullscreen() override {}
  bool isFullscreen() const override { return false; }
  void edit(EditAction) override {}

 private:
  std::string title_;
};

class TestRuntime final : public Runtime {
 public:
  explicit TestRuntime(Context context = {}, std::set<std::string, std::less<>> customSchemes = {})
      : context_(std::move(context)), customSchemes_(std::move(customSchemes)) {}

  const Context& context() const override { return context_; }
  std::vector<std::shared_ptr<Window>> windows() const override { return {}; }
  std::shared_ptr<Window> window(std::string_view) const override { return nullptr; }
  bool isCustomScheme(std::string_view scheme) const override { return customSchemes_.contains(scheme); }
  void exit(int) override {}
  // What the backend does when a window reports an event.
  void report(const Window& window, const WindowEvent& event) { deliverWindowEvent(window, event); }

 private:
  Context context_;
  std::set<std::string, std::less<>> customSchemes_;
};

// What a call was answered with: nothing (dropped), or ok/rejected with JSON text.
struct Answer {
  bool ok = false;
  std::string json;
  bool operator==(const Answer&) const = default;
};

// Collects the answers sent through its responders.
class AnswerLog {
 public:
  Responder responder() {
    auto slot = std::make_shared<std::optional<Answer>>();
    slots_.push_back(slot);
    return Responder([slot](bool ok, std::string json) { *slot = Answer{ok, std::move(json)}; });
  }
  // The answer of the most recent responder, if it was answered.
  std::optional<Answer> last() const { return slots_.empty() ? std::nullopt : *slots_.back(); }

 private:
  std::vector<std::shared_ptr<std::optional<Answer>>> slots_;
};

// A call as the bridge hands it to a command, with every field given.
inline Invocation invocation(std::string command, Payload payload, Responder responder,
                             std::shared_ptr<Window> window = nullptr, Runtime* runtime = nullptr) {
  return Invocation{.command = std::move(command),
                    .payload = std::move(payload),
                    .grants = {},
                    .window = std::move(window),
                    .webviewLabel = "main",
                    .runtime = runtime,
                    .responder = std::move(responder)};
}

inline Answer resolved(const Json& value) { return {true, value.dump()}; }
inline Answer rejected(std::string_view text) { return {false, Json(std::string(text)).dump()}; }

}  // namespace trellis::testing

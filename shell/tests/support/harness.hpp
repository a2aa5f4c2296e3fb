// Runs the real Trellis runtime in the test process: real windows and web
// views (under Xvfb), driven one loop iteration at a time, with page
// JavaScript evaluated in a window's main frame.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "trellis/builder.hpp"
#include "trellis/context.hpp"
#include "trellis/runtime.hpp"

namespace trellis {
class App;
}

namespace trellis::testing {

using namespace std::chrono_literals;

// A window record for tests: the label and the address to load.
WindowSettings testWindow(std::string label, std::string address);

class Harness {
 public:
  // Builds the shell with the context and the builder, then opens the
  // context's windows. A failure is reported by error().
  Harness(Context context, Builder builder = {});
  ~Harness();

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  Runtime& runtime();
  std::shared_ptr<Window> window(std::string_view label);
  const std::string& bridgeKey() const;
  std::optional<int> exitCode() const;

  // Runs the loop until `done` answers true; false when time runs out.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s);
  // Runs the loop for a while, for checks that something does NOT happen.
  void runFor(std::chrono::milliseconds duration);

  // Runs `body` as an async function in the main frame; the result as JSON,
  // or the exception text as the error.
  std::expected<nlohmann::json, std::string> call(std::string_view label, std::string_view body,
                                                  std::chrono::milliseconds timeout = 15s);
  // Waits until the window's document has finished loading at an address
  // that starts with `prefix` (empty: any).
  bool waitForLoad(std::string_view label, std::string_view prefix = {}, std::chrono::milliseconds timeout = 20s);

 private:
  std::unique_ptr<App> app_;
  std::string error_;
};

}  // namespace trellis::testing

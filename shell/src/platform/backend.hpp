// The narrow interface between the platform-independent application core and
// a platform backend (GTK/WebKitGTK today, AppKit/WKWebView next). Only the
// backend implements it; only the core calls it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trellis/bridge/invocation.hpp"
#include "trellis/builder.hpp"
#include "trellis/context.hpp"
#include "trellis/error.hpp"
#include "trellis/settings.hpp"
#include "trellis/window.hpp"
#include "trellis/window_event.hpp"

namespace trellis::bridge {
struct Request;
}
namespace trellis::menu {
struct Menu;
struct Item;
struct AboutRecord;
}  // namespace trellis::menu

namespace trellis::platform {

// A local-scheme answer, ready to hand to the web view.
struct SchemeResponse {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

// What the core asks the backend to call back, always on the main thread.
struct Hooks {
  std::function<void(const std::shared_ptr<Window>&, bridge::Request, Responder::Send)> bridgeCall;
  std::function<SchemeResponse(const Window*, std::string_view requestUrl)> localScheme;
  std::function<void(const menu::Item&, const std::shared_ptr<Window>& focused)> menuItem;
  std::function<void(const Window&)> windowDestroyed;
  std::function<void(const Window&, const WindowEvent&)> windowEvent;
  // A termination request from the system (SIGTERM, SIGINT, session end).
  std::function<void()> terminate;
};

struct RuntimeOptions {
  std::string identifier;   // names the per-user folders of the web data store
  std::string productName;  // the application name reported to the system
  std::string localScheme;  // registered secure and CORS-enabled
  std::optional<TrustedCertificate> certificate;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Creates the native application object and the shared web context.
  virtual std::expected<void, Error> createRuntime(const RuntimeOptions& options, Hooks hooks) = 0;
  // The system's name for the running application, if it reports one.
  virtual std::optional<std::string> applicationName() const = 0;
  virtual std::expected<void, Error> installMenu(const menu::Menu& menu) = 0;
  // `pageScripts` run in the main frame only, at document start, in order;
  // `parent` is the open window the record's parent label names, if any.
  virtual std::expected<std::shared_ptr<Window>, Error> createWindow(const WindowSettings& settings,
                                                                     const std::optional<Image>& icon,
                                                                     const std::vector<std::string>& pageScripts,
                                                                     const Window* parent) = 0;
  virtual void showAbout(const menu::AboutRecord& about, const std::shared_ptr<Window>& parent) = 0;
  // Diagnostics go to the platform's logging facility (debug or error level).
  virtual void log(bool error, std::string_view message) = 0;

  // Runs the event loop; `ready` runs once the loop has started. Returns the exit status.
  virtual int run(std::function<void()> ready) = 0;
  virtual void exit(int code) = 0;

  // For in-process tests that drive the loop themselves: one iteration of the
  // loop (waiting for an event when `mayBlock`), and page JavaScript run as
  // the body of an async function in the window's main frame, answered with
  // the result as JSON text or the exception's text.
  virtual void iterate(bool mayBlock) = 0;
  using ScriptResult = std::expected<std::string, std::string>;
  virtual void evaluate(Window& window, std::string body, std::function<void(ScriptResult)> done) = 0;
};

std::unique_ptr<Backend> createBackend();

}  // namespace trellis::platform

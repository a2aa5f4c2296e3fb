// The running application: the platform-independent core that builds the
// shell in its fixed order, owns the context, facilities, bridge and windows,
// and drives a platform backend.
#pragma once

#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/backend.hpp"
#include "trellis/bridge/bridge.hpp"
#include "trellis/builder.hpp"
#include "trellis/menu/menu.hpp"
#include "trellis/menu/perform.hpp"
#include "trellis/runtime.hpp"

namespace trellis {

struct Builder::Parts {
  std::vector<std::unique_ptr<Facility>> facilities;
  CommandTable commands = [](Invocation&) { return false; };
  bool defaultMenu = true;
  std::optional<TrustedCertificate> certificate;
};

class App final : public Runtime, private menu::AboutPresenter {
 public:
  App(Context context, Builder::Parts parts);
  ~App() override;

  // Builds in order: the event-loop runtime, the default menu, the shell's
  // facilities, then the application's facilities.
  std::expected<void, Error> build();
  // Runs the event loop until the last window closes or the user quits.
  int run();
  // The ready step: creates every window of the settings whose create flag is on.
  std::expected<void, Error> openWindows();

  // In-process tests drive the loop themselves through the backend.
  platform::Backend& backend() { return *backend_; }
  const bridge::BridgeKey& bridgeKey() const { return bridge_->key(); }
  bool exitRequested() const { return exitCode_.has_value(); }
  std::optional<int> exitCode() const { return exitCode_; }

  const Context& context() const override { return context_; }
  std::vector<std::shared_ptr<Window>> windows() const override;
  std::shared_ptr<Window> window(std::string_view label) const override;
  bool isCustomScheme(std::string_view scheme) const override;
  void exit(int code) override;

 private:
  std::expected<void, Error> installDefaultMenu();
  std::expected<void, Error> initializeFacilities();
  std::vector<std::string> pageScripts() const;
  void createStartupWindows();
  platform::Hooks hooks();
  platform::SchemeResponse serveLocal(const Window* window, std::string_view requestUrl) const;
  void onMenuItem(const menu::Item& item, const std::shared_ptr<Window>& focused);
  void onWindowDestroyed(const Window& window);
  void showAbout() override;

  Context context_;
  Builder::Parts parts_;
  std::unique_ptr<platform::Backend> backend_;
  std::vector<std::unique_ptr<Facility>> shellFacilities_;
  std::unique_ptr<bridge::Bridge> bridge_;
  std::optional<menu::Menu> menu_;
  std::vector<std::shared_ptr<Window>> windows_;
  std::shared_ptr<Window> aboutParent_;
  std::optional<int> exitCode_;

  mutable std::mutex schemesMutex_;
  std::set<std::string, std::less<>> customSchemes_;
};

}  // namespace trellis

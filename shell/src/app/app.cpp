/*
 * Builds and runs the application core. build creates the backend runtime with hooks bound to this
 * object, then the optional default menu, the facilities and the bridge; run starts the event
 * loop, whose ready callback opens the startup windows. Backend callbacks come back through the
 * hooks and go to the bridge, the local-scheme server, menu handling and window bookkeeping. build
 * must succeed before run or pageScripts, since both use the backend and the bridge that build
 * creates. The first requested exit code is kept, and destroying the last window requests exit 0.
 */
#include "app/app.hpp"

#include <algorithm>

#include "trellis/acl/authority.hpp"
#include "trellis/assets/local_scheme.hpp"
#include "trellis/bridge/origin.hpp"
#include "trellis/bridge/scripts.hpp"
#include "trellis/facilities/shell_facilities.hpp"
#include "trellis/local_origin.hpp"
#include "trellis/menu/menu.hpp"
#include "trellis/report.hpp"

namespace trellis {

// The local scheme is registered as a custom scheme from construction, before any backend exists.
App::App(Context context, Builder::Parts parts) : context_(std::move(context)), parts_(std::move(parts)) {
  customSchemes_.insert(std::string(kLocalScheme));
}

// Windows are dropped first, then the bridge, then the backend, so the windows the backend created
// are released while it still exists.
App::~App() {
  windows_.clear();
  bridge_.reset();
  backend_.reset();
}

std::expected<void, Error> App::build() {
  backend_ = platform::createBackend();
  platform::RuntimeOptions options;
  options.identifier = context_.settings.identifier;
  options.productName = context_.settings.productName.value_or(context_.package.name);
  options.localScheme = kLocalScheme;
  options.certificate = parts_.certificate;
  // The hooks capture this and can fire before the bridge exists, which is why the bridge hook
  // checks bridge_ before using it.
  if (auto created = backend_->createRuntime(options, hooks()); !created) return created;

  if (parts_.defaultMenu)
    if (auto installed = installDefaultMenu(); !installed) return installed;
  return initializeFacilities();
}

std::expected<void, Error> App::installDefaultMenu() {
  auto made = menu::buildDefaultMenu(context_.package, context_.settings.bundle, backend_->applicationName());
  if (!made) return std::unexpected(Error{"Menu", made.error().message});
  menu_ = std::move(*made);
  return backend_->installMenu(*menu_);
}

// The shell's facilities are registered and initialised one by one in their
// fixed order, then the application's own, after all of the shell's.
std::expected<void, Error> App::initializeFacilities() {
  shellFacilities_ = facilities::shellFacilities();
  std::vector<Facility*> all;
  // Each facility's pointer is added to all before its initialize call, and the first failure
  // stops everything, with the facility's name put before the message.
  auto initializeEach = [this, &all](std::vector<std::unique_ptr<Facility>>& facilities) -> std::expected<void, Error> {
    for (auto& facility : facilities) {
      all.push_back(facility.get());
      if (auto done = facility->initialize(*this); !done)
        return std::unexpected(Error{"FacilityInitialization", std::string(facility->name()) + ": " + done.error()});
    }
    return {};
  };
  if (auto done = initializeEach(shellFacilities_); !done) return done;
  if (auto done = initializeEach(parts_.facilities); !done) return done;

  // The bridge is made only after every facility initialised, and receives them in registration
  // order: the shell's first, then the application's.
  auto key = bridge::BridgeKey::generate();
  if (!key) return std::unexpected(Error{"BridgeKey", key.error()});
  bridge_ = std::make_unique<bridge::Bridge>(
      *this, bridge::BridgeSetup{std::move(*key), bridge::baseAddress(context_.settings), context_.authority,
                                 std::move(all), parts_.commands});
  return {};
}

// Bridge set-up first, then the context's page scripts (global page object,
// opener page script), then the scripts of the facilities.
std::vector<std::string> App::pageScripts() const {
  // Dereferences bridge_, so this may only be called after build succeeded.
  std::vector<std::string> scripts{bridge::bridgeSetupScript(bridge_->key())};
  if (context_.pageScripts)
    scripts.insert(scripts.end(), context_.pageScripts->begin(), context_.pageScripts->end());
  auto addFrom = [&scripts](const std::vector<std::unique_ptr<Facility>>& facilities) {
    for (const auto& facility : facilities)
      for (const PageScript& script : facility->pageScripts()) scripts.push_back(script.source);
  };
  addFrom(shellFacilities_);
  addFrom(parts_.facilities);
  return scripts;
}

int App::run() {
  return backend_->run([this] {
    // A failure inside the ready callback cannot be returned to run's caller, so it is reported
    // through panic.
    if (auto opened = openWindows(); !opened) panic("Failed to setup app: " + opened.error().text());
  });
}

// Labels name windows, so two records with one label, or a parent that does
// not open before its child, are refused before any window opens: a failed
// start shows nothing.
std::expected<void, Error> App::openWindows() {
  // Validation only: windows main then child with parent main pass, while child listed before main
  // fails with WindowNotFound; windows whose create flag is off never count as parents.
  std::set<std::string_view> labels;
  for (const WindowSettings& settings : context_.settings.app.windows) {
    if (!settings.create) continue;
    if (settings.parent && !labels.contains(*settings.parent))
      return std::unexpected(Error{"WindowNotFound", "the parent window `" + *settings.parent + "` of window `" +
                                                         settings.label + "` does not open before it"});
    if (!labels.insert(settings.label).second)
      return std::unexpected(
          Error{"WindowLabelAlreadyExists", "a window with label `" + settings.label + "` already exists"});
  }

  const std::vector<std::string> scripts = pageScripts();
  for (const WindowSettings& settings : context_.settings.app.windows) {
    if (!settings.create) continue;
    // The parent, checked in the first pass, was pushed into windows_ on an earlier iteration, so
    // this lookup finds it.
    const std::shared_ptr<Window> parent = settings.parent ? this->window(*settings.parent) : nullptr;
    auto window = backend_->createWindow(settings, context_.defaultWindowIcon, scripts, parent.get());
    if (!window) return std::unexpected(window.error());
    windows_.push_back(std::move(*window));
  }
  return {};
}

platform::Hooks App::hooks() {
  platform::Hooks hooks;
  hooks.bridgeCall = [this](const std::shared_ptr<Window>& window, bridge::Request request, Responder::Send send) {
    // Calls that arrive before initializeFacilities has made the bridge are dropped without a
    // response.
    if (bridge_) bridge_->handle(std::move(request), window, window->label(), Responder(std::move(send)));
  };
  hooks.localScheme = [this](const Window* window, std::string_view url) { return serveLocal(window, url); };
  hooks.menuItem = [this](const menu::Item& item, const std::shared_ptr<Window>& focused) {
    onMenuItem(item, focused);
  };
  hooks.windowDestroyed = [this](const Window& window) { onWindowDestroyed(window); };
  hooks.windowEvent = [this](const Window& window, const WindowEvent& event) { deliverWindowEvent(window, event); };
  hooks.terminate = [this] { exit(0); };
  return hooks;
}

platform::SchemeResponse App::serveLocal(const Window* window, std::string_view requestUrl) const {
  const std::string windowUrl = window ? window->currentUrl() : std::string();
  // Backend logging only tells errors from everything else, so debug messages go out as
  // non-errors.
  const assets::Logger log = [this](assets::LogLevel level, std::string_view text) {
    backend_->log(level == assets::LogLevel::Error, text);
  };
  assets::LocalResponse answer =
      assets::serveLocal(*context_.assets, requestUrl, windowUrl, context_.settings.app.security, log);
  platform::SchemeResponse response;
  response.status = answer.status;
  // Every status other than 200 gets the Internal Server Error reason text.
  response.reason = answer.status == 200 ? "OK" : "Internal Server Error";
  response.headers = std::move(answer.headers);
  response.body = std::move(answer.body);
  return response;
}

void App::onMenuItem(const menu::Item& item, const std::shared_ptr<Window>& focused) {
  // The focused window is held only while perform runs, so a showAbout reached from this item can
  // parent the dialog to it; no reference is kept afterwards.
  aboutParent_ = focused;
  menu::perform(item.kind, focused.get(), *this, *this);
  aboutParent_.reset();
}

void App::showAbout() {
  // Without a default menu, or with a menu lacking an about record, nothing is shown.
  if (const menu::AboutRecord* about = menu_ ? menu_->aboutRecord() : nullptr) backend_->showAbout(*about, aboutParent_);
}

// When the last window is gone the loop ends with status 0: nothing vetoes
// the exit request.
void App::onWindowDestroyed(const Window& window) {
  std::erase_if(windows_, [&window](const std::shared_ptr<Window>& open) { return open.get() == &window; });
  if (windows_.empty()) exit(0);
}

std::vector<std::shared_ptr<Window>> App::windows() const { return windows_; }

std::shared_ptr<Window> App::window(std::string_view label) const {
  for (const auto& window : windows_)
    if (window->label() == label) return window;
  return nullptr;
}

bool App::isCustomScheme(std::string_view scheme) const {
  std::lock_guard guard(schemesMutex_);
  return customSchemes_.contains(scheme);
}

void App::exit(int code) {
  // Only the first code is kept, so exit(3) then exit(0) leaves 3, but every request still reaches
  // the backend.
  if (!exitCode_) exitCode_ = code;
  if (backend_) backend_->exit(code);
}

}  // namespace trellis

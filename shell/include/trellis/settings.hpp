// The application's settings: one read-only record fixed at build time.
// Every field carries the shell's default, so a record that leaves a field
// out gets the default for it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "trellis/semver.hpp"
#include "trellis/url.hpp"

namespace trellis {

// Where a window's web view goes: an external web address, a path inside the
// application's own content (served on the local scheme), or a custom address.
struct ExternalUrl {
  Url url;
};
// The default window's url holds an AppPath of "index.html". The struct comment above says such
// paths are served on the local scheme, so that default page falls under the local origin that
// classifyOrigin treats as local.
struct AppPath {
  std::string path;
};
// CustomUrl holds the same Url type as ExternalUrl, but as a separate struct, so the WindowUrl
// variant can still tell a custom address from an external one by its alternative.
struct CustomUrl {
  Url url;
};
using WindowUrl = std::variant<ExternalUrl, AppPath, CustomUrl>;

struct LogicalSize {
  double width = 0;
  double height = 0;
};
struct LogicalPoint {
  double x = 0;
  double y = 0;
};
// Each channel is one byte, 0 to 255. A default-constructed colour has all four channels at 0.
struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// "Keep inside the screen": either a flag or a margin kept free on each side.
struct ScreenMargin {
  // Both margins are unsigned, so a negative margin cannot be expressed here. keepInside in
  // placement.hpp takes its margins as doubles.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
using PreventOverflow = std::variant<bool, ScreenMargin>;

enum class Theme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };
enum class ScrollBarStyle { Default, FluentOverlay };

struct WindowEffects {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<Rgba> color;
};

// The fallback for WindowSettings::title when a record leaves the title out.
inline constexpr const char* kDefaultWindowTitle = "Trellis App";

// One window to create; the fields follow the declared order of the record.
struct WindowSettings {
  // Runtime::window looks windows up by this label.
  std::string label = "main";                                  // 1
  bool create = true;                                          // 2
  WindowUrl url = AppPath{"index.html"};                       // 3
  std::optional<std::string> userAgent;                        // 4
  bool dragDropEnabled = true;                                 // 5
  bool center = false;                                         // 6
  std::optional<double> x;                                     // 7
  std::optional<double> y;                                     // 8
  double width = 800;                                          // 9
  double height = 600;                                         // 10
  std::optional<double> minWidth;                              // 11
  std::optional<double> minHeight;                             // 12
  std::optional<double> maxWidth;                              // 13
  std::optional<double> maxHeight;                             // 14
  // There are three cases here: absent (no setting), a plain bool flag, or a ScreenMargin with
  // pixels kept free.
  std::optional<PreventOverflow> preventOverflow;              // 15
  bool resizable = true;                                       // 16
  bool maximizable = true;                                     // 17
  bool minimizable = true;                                     // 18
  bool closable = true;                                        // 19
  std::string title = kDefaultWindowTitle;                     // 20
  bool fullscreen = false;                                     // 21
  bool focus = true;                                           // 22
  bool focusable = true;                                       // 23
  bool transparent = false;                                    // 24
  bool maximized = false;                                      // 25
  bool visible = true;                                         // 26
  bool decorations = true;                                     // 27
  bool alwaysOnBottom = false;                                 // 28
  bool alwaysOnTop = false;                                    // 29
  bool visibleOnAllWorkspaces = false;                         // 30
  bool contentProtected = false;                               // 31
  bool skipTaskbar = false;                                    // 32
  std::optional<std::string> windowClassname;                  // 33
  std::optional<Theme> theme;                                  // 34
  TitleBarStyle titleBarStyle = TitleBarStyle::Visible;        // 35
  std::optional<LogicalPoint> trafficLightPosition;            // 36
  bool hiddenTitle = false;                                    // 37
  bool acceptFirstMouse = false;                               // 38
  std::optional<std::string> tabbingIdentifier;                // 39
  std::optional<std::string> additionalBrowserArgs;            // 40
  bool shadow = true;                                          // 41
  std::optional<WindowEffects> windowEffects;                  // 42
  bool incognito = false;                                      // 43
  std::optional<std::string> parent;                           // 44
  std::optional<Url> proxyUrl;                                 // 45
  bool zoomHotkeysEnabled = false;                             // 46
  bool browserExtensionsEnabled = false;                       // 47
  bool useHttpsScheme = false;                                 // 48
  // Because this is optional, absent stays distinct from an explicit false.
  std::optional<bool> devtools;                                // 49
  std::optional<Rgba> backgroundColor;                         // 50
  std::optional<BackgroundThrottling> backgroundThrottling;    // 51
  bool javascriptDisabled = false;                             // 52
  bool allowLinkPreview = true;                                // 53
  bool disableInputAccessoryView = false;                      // 54
  std::optional<std::string> dataDirectory;                    // 55
  // A fixed 16-byte identifier. Absent means no identifier is set.
  std::optional<std::array<std::uint8_t, 16>> dataStoreIdentifier;  // 56
  ScrollBarStyle scrollBarStyle = ScrollBarStyle::Default;     // 57
  std::optional<std::string> activityName;                     // 58
  std::optional<std::string> createdByActivityName;            // 59
  std::optional<std::string> requestedBySceneIdentifier;       // 60
  bool generalAutofill = true;                                 // 61
};

// A content-security policy: one text, or directives with their sources.
using CspPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;
using DisabledCspModification = std::variant<bool, std::vector<std::string>>;

struct AssetProtocolScope {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};
struct AssetProtocolSettings {
  bool enable = false;
  AssetProtocolScope scope;
};

struct IsolationPattern {
  std::string dir;
};
// Direct ("brownfield") hands bridge messages straight to the shell.
using PagePattern = std::variant<std::monostate, IsolationPattern>;

struct SecuritySettings {
  std::optional<CspPolicy> csp;
  std::optional<CspPolicy> devCsp;
  bool freezePrototype = false;
  // The default is the bool false. The other alternative is a list of strings instead of a single
  // flag.
  DisabledCspModification dangerousDisableAssetCspModification = false;
  AssetProtocolSettings assetProtocol;
  // A default-constructed variant holds its first alternative, std::monostate. So the direct
  // pattern, which hands bridge messages straight to the shell, applies unless an IsolationPattern
  // is given.
  PagePattern pattern;
  std::vector<std::string> capabilities;
  // A vector of pairs keeps the header order and allows the same name more than once, which a
  // std::map would not. Absent is distinct from an empty list.
  std::optional<std::vector<std::pair<std::string, std::string>>> headers;
};

struct AppGroupSettings {
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  std::optional<nlohmann::json> trayIcon;
  // Context::pageScripts is absent when the global page object is not exposed, so with this false
  // default no global page script is handed over.
  bool withGlobalPageObject = false;
  bool macOSPrivateApi = false;
  bool enableGtkAppId = false;
};

struct FrontendDist {
  // The front-end location is one of three shapes: a web address, a single path, or a list of
  // paths.
  std::variant<Url, std::string, std::vector<std::string>> location;
};

struct BuildSettings {
  // Brace-initialising with a std::string selects the single-path alternative, so the default
  // location is the path "../src", not a Url.
  FrontendDist frontendDist{std::string{"../src"}};
  std::optional<Url> devUrl;
  std::optional<std::string> beforeDevCommand;
  std::optional<std::string> beforeBuildCommand;
  std::optional<std::string> beforeBundleCommand;
  std::optional<std::string> runner;
  std::optional<std::vector<std::string>> features;
  std::vector<std::string> additionalWatchFolders;
  bool removeUnusedCommands = false;
};

struct MacOsBundleSettings {
  // Kept as text, not parsed as a SemVer.
  std::string minimumSystemVersion = "10.13";
};

struct BundleSettings {
  bool active = true;
  std::vector<std::string> targets;  // empty: every kind
  std::vector<std::string> icon;
  // aboutRecordFor uses the publisher as the one author, and only when it is set.
  std::optional<std::string> publisher;
  std::optional<std::string> copyright;
  std::optional<std::string> homepage;
  std::optional<std::string> category;
  std::optional<std::string> license;
  std::optional<std::string> licenseFile;
  std::optional<std::string> shortDescription;
  std::optional<std::string> longDescription;
  std::optional<std::string> externalBin;
  std::vector<std::string> resources;
  std::vector<std::string> fileAssociations;
  bool createUpdaterArtifacts = false;
  bool useLocalToolsDir = false;
  MacOsBundleSettings macOS;
};

// The one record read by baseAddress and held in Context::settings. Every field has a default, so
// a partial record still builds a full set of settings.
struct AppSettings {
  std::optional<std::string> productName;
  std::optional<std::string> version;
  std::string identifier;
  std::optional<std::string> mainBinaryName;
  std::optional<std::string> schema;
  AppGroupSettings app;
  BuildSettings build;
  BundleSettings bundle;
  // Per-plugin settings as raw JSON keyed by plugin name. std::map keeps the names sorted and
  // unique.
  std::map<std::string, nlohmann::json> plugins;
};

// aboutRecordFor takes the product name and version text from this record. The version text comes
// from SemVer::toString, which gives major.minor.patch plus any pre-release and build parts.
struct PackageIdentity {
  std::string name;
  SemVer version;
  // A single string, unlike the About record's list of authors.
  std::string authors;
  std::string description;
  std::string packageName;
};

}  // namespace trellis

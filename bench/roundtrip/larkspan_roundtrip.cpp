// Larkspan's side of the round-trip benchmark. Builds the application context
// the way start-up does (settings, permission authority, asset table, window
// icon, page scripts) and the application's builder (opener facility, the
// command table with greet), with one window "main" on the local start page,
// then times sequential greet calls through window.__TRELLIS__.core.invoke
// with the page loop shared with the baseline.
//
// Usage: larkspan_roundtrip [--calls N] [--warmup N]
// Prints one JSON line: {"program": "larkspan", "calls", "totalMs", "medianUs", ...}.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.hpp"
#include "capability.hpp"
#include "commands.hpp"
#include "embedded_assets.hpp"
#include "harness.hpp"
#include "opener/opener.hpp"
#include "settings.hpp"
#include "trellis/assets/asset_table.hpp"
#include "trellis/bridge/scripts.hpp"

#include "loop_script.h"

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLocalStartPage = "trellis://localhost/";
constexpr std::string_view kSendExpression = R"(window.__TRELLIS__.core.invoke("greet", {name: "bench"}))";
constexpr auto kLoopTimeLimit = 300s;

struct Options {
  long calls = 3000;
  long warmup = 300;
};

std::optional<long> parseCount(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > 10'000'000) return std::nullopt;
  return value;
}

std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) return std::nullopt;
    const std::string_view name = argv[i];
    const auto value = parseCount(argv[i + 1]);
    if (!value) return std::nullopt;
    if (name == "--calls")
      options.calls = *value;
    else if (name == "--warmup")
      options.warmup = *value;
    else
      return std::nullopt;
  }
  return options;
}

// The context as start-up's `inner` builds it, with the main window moved to
// the local start page.
std::expected<trellis::Context, std::string> benchContext() {
  const larkspan::SettingsInput input{LARKSPAN_BENCH_DASHBOARD_ORIGIN, LARKSPAN_BENCH_VERSION};
  auto settings = larkspan::buildSettings(input);
  if (!settings) return std::unexpected("settings: " + settings.error());
  auto package = larkspan::buildPackageIdentity(input);
  if (!package) return std::unexpected("package identity: " + package.error());
  auto authority = larkspan::tryBuildPermissionAuthority();
  if (!authority) return std::unexpected("permission authority: " + authority.error());

  trellis::Context context;
  context.settings = std::move(*settings);
  context.package = std::move(*package);
  context.authority = std::move(*authority);
  context.assets = std::make_shared<const trellis::assets::AssetTable>(larkspan::embeddedAssets());
  context.defaultWindowIcon = larkspan::defaultWindowIcon();
  if (context.settings.app.withGlobalPageObject)
    context.pageScripts = std::vector<std::string>{std::string(trellis::bridge::globalPageScript()),
                                                   std::string(opener::pageScript())};
  context.settings.app.windows = {trellis::testing::testWindow("main", std::string(kLocalStartPage))};
  return context;
}

trellis::Builder benchBuilder() {
  trellis::Builder builder;
  builder.facility(opener::facility(opener::Options{.openLinks = true}));
  builder.commands(larkspan::commandTable());
  return builder;
}

std::string loopBody(const Options& options) {
  return "const send = () => " + std::string(kSendExpression) + ";\nconst calls = " + std::to_string(options.calls) +
         ";\nconst warmup = " + std::to_string(options.warmup) + ";\n" + kRoundtripLoopScript;
}

// Runs the page loop. The loop is driven here with blocking iterations: the
// harness's own waits pause a millisecond between iterations, which would be
// timed as part of every round trip.
std::expected<std::string, std::string> runLoop(trellis::testing::Harness& harness, const Options& options) {
  auto window = harness.window("main");
  if (!window) return std::unexpected(std::string("no window labelled main"));
  auto& backend = static_cast<trellis::App&>(harness.runtime()).backend();
  std::optional<trellis::platform::Backend::ScriptResult> result;
  backend.evaluate(*window, loopBody(options),
                   [&result](trellis::platform::Backend::ScriptResult answer) { result = std::move(answer); });
  const auto deadline = std::chrono::steady_clock::now() + kLoopTimeLimit;
  while (!result) {
    if (std::chrono::steady_clock::now() > deadline) return std::unexpected(std::string("the page loop timed out"));
    backend.iterate(true);
  }
  return *result;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "larkspan_roundtrip: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: %s [--calls N] [--warmup N]\n", argv[0]);
    return 2;
  }
  auto context = benchContext();
  if (!context) return fail(context.error());

  trellis::testing::Harness harness(std::move(*context), benchBuilder());
  if (!harness.ok()) return fail("the shell did not start: " + harness.error());
  if (!harness.waitForLoad("main", kLocalStartPage)) return fail("the start page did not load");

  const auto result = runLoop(harness, *options);
  if (!result) return fail("the page loop failed: " + result.error());
  if (result->empty() || result->front() != '{') return fail("the page loop answered " + *result);
  // The loop's object, with the program's name put in front.
  std::printf("{\"program\": \"larkspan\", %s\n", result->c_str() + 1);
  std::fflush(stdout);
  return 0;
}

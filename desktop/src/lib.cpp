/*
 * Starts the application. run takes a Trellis builder with the opener facility and the command
 * table, adds any test faults, then builds the whole application context on a separate thread with
 * a configured stack size. Building the context panics through unwrap on bad build-time data, and
 * that thread's failure ends the process with one line on standard error. When a PEM text is
 * compiled in, the dashboard host's certificate is trusted. The builder then runs the context and
 * comes back only with an error, which panics.
 */
#include "lib.hpp"

#include <cstdio>
#include <optional>
#include <unistd.h>

#include "build_config.hpp"
#include "capability.hpp"
#include "commands.hpp"
#include "embedded_assets.hpp"
#include "fault.hpp"
#include "opener/opener.hpp"
#include "settings.hpp"
#include "trellis/bridge/scripts.hpp"
#include "trellis/builder.hpp"
#include "trellis/report.hpp"
#include "trellis/thread.hpp"

namespace larkspan {
namespace {

constexpr const char* kContextThreadName = "creating the Trellis application context";
constexpr const char* kContextPanicLine = "the Trellis application context panicked during its creation";

// The default argument is evaluated at each call site, so a panic reports where unwrap was called,
// not this line.
template <typename T>
T unwrap(std::expected<T, std::string> result, std::source_location where = std::source_location::current()) {
  if (!result) trellis::panic(trellis::unwrapFailure(result.error()), where);
  return std::move(*result);
}

std::optional<std::vector<std::string>> pageScripts(const trellis::AppSettings& settings) {
  // The global bridge script comes before the opener's script, and neither is added when the
  // settings turn the global page object off.
  if (!settings.app.withGlobalPageObject) return std::nullopt;
  return std::vector<std::string>{std::string(trellis::bridge::globalPageScript()),
                                  std::string(opener::pageScript())};
}

std::optional<trellis::TrustedCertificate> developmentCertificate(const trellis::AppSettings& settings) {
  if (config::kDevCertificatePem.empty()) return std::nullopt;
  // std::get throws unless the first window's address is external; buildSettings always opens the
  // main window at an external address.
  const auto& window = settings.app.windows.front();
  const auto& dashboard = std::get<trellis::ExternalUrl>(window.url).url;
  return trellis::TrustedCertificate{dashboard.host, std::string(config::kDevCertificatePem)};
}

}  // namespace

trellis::Context inner(trellis::assets::TableDescription assets) {
  const SettingsInput input{config::kDashboardOrigin, config::kVersionText};
  trellis::Context context;
  context.settings = unwrap(buildSettings(input));
  context.package = unwrap(buildPackageIdentity(input));
  context.authority = buildPermissionAuthority();
  context.assets = std::make_shared<const trellis::assets::AssetTable>(assets);
  context.defaultWindowIcon = defaultWindowIcon();
  context.pageScripts = pageScripts(context.settings);
  // Runs last, so a duplicated window copies the finished main window.
  addFaults(context);
  return context;
}

trellis::Builder builder() {
  trellis::Builder builder;
  builder.facility(opener::facility(opener::Options{.openLinks = true}));
  builder.commands(commandTable());
  return builder;
}

void run() {
  trellis::Builder builder = larkspan::builder();
  addFaults(builder);

  std::optional<trellis::Context> context;
  auto worker = trellis::spawnThread(kContextThreadName, config::kContextStackSize,
                                     [&context, assets = embeddedAssets()] { context = inner(assets); });
  if (!worker) trellis::panic("unable to create thread with 8MiB stack: " + trellis::describeOsError(worker.error()));
  // A false join, or a context that was never assigned, means inner did not finish, and the
  // process ends at once with the failure status.
  if (!worker->join() || !context) {
    std::fprintf(stderr, "%s\n", kContextPanicLine);
    // ::_exit skips exit handlers and the flushing of stdio buffers, so the line is flushed by
    // hand first.
    std::fflush(stderr);
    ::_exit(trellis::kFailureExitStatus);
  }

  if (auto certificate = developmentCertificate(context->settings)) builder.trustCertificate(std::move(*certificate));
  // run hands back an Error only when the application stops with one, and every such return ends
  // in a panic.
  const trellis::Error error = std::move(builder).run(std::move(*context));
  trellis::panic("error while running Trellis application: " + error.diagnostic());
}

}  // namespace larkspan

#include "trellis/bridge/scripts.hpp"

namespace trellis::embedded {
std::string_view bridge_js();
std::string_view global_js();
}  // namespace trellis::embedded

namespace trellis::bridge {
namespace {
// The text in bridge.js that stands for the launch's key.
constexpr std::string_view kKeyPlaceholder = "__TRELLIS_BRIDGE_KEY__";
}  // namespace

std::string bridgeSetupScript(const BridgeKey& key) {
  std::string script(embedded::bridge_js());
  for (auto at = script.find(kKeyPlaceholder); at != std::string::npos;
       at = script.find(kKeyPlaceholder, at + key.text().size())) {
    script.replace(at, kKeyPlaceholder.size(), key.text());
  }
  return script;
}

std::string_view globalPageScript() { return embedded::global_js(); }

}  // namespace trellis::bridge

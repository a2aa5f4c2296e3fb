// The shell's page scripts that belong to the bridge.
#pragma once

#include <string>
#include <string_view>

#include "trellis/bridge/key.hpp"

namespace trellis::bridge {

// The bridge set-up script with this launch's key filled in. It runs first in
// the main frame of every document and must not run in sub-frames.
std::string bridgeSetupScript(const BridgeKey& key);

// The global page script: defines window.__TRELLIS__ with core.invoke.
std::string_view globalPageScript();

}  // namespace trellis::bridge

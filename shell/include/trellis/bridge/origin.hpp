// Classifies the page that made a call: local or remote.
#pragma once

#include <string_view>

#include "trellis/acl/grants.hpp"
#include "trellis/local_origin.hpp"
#include "trellis/settings.hpp"
#include "trellis/url.hpp"

namespace trellis {
class Runtime;
}

namespace trellis::bridge {

using trellis::kLocalHost;
using trellis::kLocalOrigin;
using trellis::kLocalScheme;

// The base address: the front-end address when the settings give one, else the local origin.
Url baseAddress(const AppSettings& settings);

// Local when the address has the local scheme and host, the base address's
// scheme, host and port, or a registered custom scheme; any other address,
// and one that is missing or does not parse, is remote.
acl::CallOrigin classifyOrigin(std::string_view frameUrl, const Url& base, const Runtime& runtime);

}  // namespace trellis::bridge

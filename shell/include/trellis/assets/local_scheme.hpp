// The local scheme's request logic, free of any web engine: a request
// address becomes an asset key, and the key's decoded bytes a response.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trellis/assets/asset_table.hpp"
#include "trellis/local_origin.hpp"
#include "trellis/settings.hpp"

namespace trellis::assets {

using trellis::kLocalOrigin;

enum class LogLevel { Debug, Error };
// Receives the handler's diagnostics; the backend routes them to GLib logging.
using Logger = std::function<void(LogLevel, std::string_view)>;

using Header = std::pair<std::string, std::string>;

struct LocalResponse {
  int status = 200;
  std::vector<Header> headers;  // in the order they are sent
  std::vector<std::uint8_t> body;
};

// The request path p: the address cut at "?" or "#", the local origin taken
// off (any other address counts as the root), one trailing "/" removed,
// percent-decoded (invalid UTF-8 becomes U+FFFD), "index.html" when empty,
// otherwise without one leading "/".
std::string requestPath(std::string_view requestUrl);

// The origin sent in "Access-Control-Allow-Origin": scheme "://" host
// [":" port], or "null" for addresses without a host or that do not parse.
std::string windowOrigin(std::string_view windowUrl);

// Answers one request from the table: the first of p, p + ".html",
// p + "/index.html" and "index.html" that decodes, with the settings' extra
// headers, "Access-Control-Allow-Origin" and "Content-Type"; status 500 with
// "asset not found: " + p when none does.
LocalResponse serveLocal(const AssetTable& table, std::string_view requestUrl, std::string_view windowUrl,
                         const SecuritySettings& security, const Logger& log = {});

}  // namespace trellis::assets

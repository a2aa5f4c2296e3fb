/*
 * Decides whether a frame's address counts as the app's own origin for permission checks. A page
 * is local when its URL uses the built-in local scheme and host, when it shares scheme, host and
 * effective port with the base address, or when its scheme is one the runtime reports as custom.
 * Anything else is remote, including text that fails to parse.
 */
#include "trellis/bridge/origin.hpp"

#include <string>
#include <variant>

#include "trellis/runtime.hpp"

namespace trellis::bridge {
namespace {

Url localOrigin() {
  auto parsed = parseUrl(kLocalOrigin);
  if (parsed) return *parsed;
  // The constant always parses; this keeps the result well-formed regardless.
  Url url;
  url.text = std::string(kLocalOrigin) + "/";
  url.scheme = std::string(kLocalScheme);
  url.host = std::string(kLocalHost);
  url.path = "/";
  return url;
}

bool isLocalOrigin(const Url& url) { return url.scheme == kLocalScheme && url.host == kLocalHost; }

bool sharesOrigin(const Url& url, const Url& base) {
  return url.scheme == base.scheme && url.host == base.host && url.effectivePort() == base.effectivePort();
}

}  // namespace

Url baseAddress(const AppSettings& settings) {
  // The base is the configured frontend URL when the frontend location holds one; otherwise it is
  // the built-in local origin.
  if (const auto* url = std::get_if<Url>(&settings.build.frontendDist.location)) return *url;
  return localOrigin();
}

acl::CallOrigin classifyOrigin(std::string_view frameUrl, const Url& base, const Runtime& runtime) {
  auto parsed = parseUrl(frameUrl);
  // An address that does not parse keeps its raw text in the remote origin.
  if (!parsed) return acl::RemoteOrigin{std::string(frameUrl)};
  if (isLocalOrigin(*parsed) || sharesOrigin(*parsed, base) || runtime.isCustomScheme(parsed->scheme)) {
    return acl::LocalOrigin{};
  }
  return acl::RemoteOrigin{parsed->text};
}

}  // namespace trellis::bridge

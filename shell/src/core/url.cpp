/*
 * Parses address text into a Url with GLib's GUri, then lowercases the scheme and host, checks
 * their characters, drops a port equal to the scheme's default, and rebuilds a canonical text. The
 * unique_ptr deleters free the GUri and the GLib strings on every return path. defaultPort feeds
 * both parseUrl and origin, so a default port written explicitly is left out of both the rebuilt
 * text and the origin.
 */
#include "trellis/url.hpp"

#include <algorithm>
#include <memory>

#include <glib.h>

namespace trellis {
namespace {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
struct CharDeleter {
  void operator()(char* text) const { g_free(text); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;
using CharPtr = std::unique_ptr<char, CharDeleter>;

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
  return out;
}

// Characters a host name may hold: letters, digits and the few marks of
// registered names and IP literals. Spaces and controls make no address.
bool isValidHost(std::string_view host) {
  return std::ranges::all_of(host, [](unsigned char c) {
    // Bytes from 0x80 up pass so that UTF-8 host names are kept; an empty host passes too and is
    // judged later by its scheme.
    return g_ascii_isalnum(c) || c == '.' || c == '-' || c == '_' || c == '~' || c == '%' || c == ':' || c == '[' ||
           c == ']' || c >= 0x80;
  });
}

bool hasSpaceOrControl(std::string_view text) {
  return std::ranges::any_of(text, [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

}  // namespace

std::optional<std::uint16_t> defaultPort(std::string_view scheme) {
  struct Entry {
    std::string_view scheme;
    std::uint16_t port;
  };
  static constexpr Entry kDefaults[] = {{"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"ftp", 21}};
  for (const auto& entry : kDefaults)
    if (entry.scheme == scheme) return entry.port;
  return std::nullopt;
}

std::optional<std::uint16_t> Url::effectivePort() const {
  // For example, https with no stored port yields 443, and an unknown scheme with none yields
  // nothing.
  return port ? port : defaultPort(scheme);
}

std::string Url::origin() const {
  if (scheme == "data" || host.empty()) return "null";
  std::string out = scheme + "://" + host;
  if (port && port != defaultPort(scheme)) out += ":" + std::to_string(*port);
  return out;
}

std::expected<Url, std::string> parseUrl(std::string_view text) {
  if (hasSpaceOrControl(text)) return std::unexpected(std::string("invalid character in address"));
  const std::string owned(text);
  GError* error = nullptr;
  UriPtr uri(g_uri_parse(owned.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE),
                         &error));
  if (!uri) {
    // The message is copied out before g_clear_error frees the error.
    std::string message = error ? error->message : "invalid address";
    g_clear_error(&error);
    return std::unexpected(message);
  }
  Url url;
  url.scheme = lower(g_uri_get_scheme(uri.get()));
  if (const char* host = g_uri_get_host(uri.get())) url.host = lower(host);
  if (!isValidHost(url.host)) return std::unexpected(std::string("invalid domain character"));
  if (const int port = g_uri_get_port(uri.get()); port > 0 && port <= 65535) {
    if (port != defaultPort(url.scheme)) url.port = static_cast<std::uint16_t>(port);
  }
  url.path = g_uri_get_path(uri.get());
  if ((url.scheme == "http" || url.scheme == "https") && url.host.empty())
    return std::unexpected(std::string("empty host"));
  if ((url.scheme == "http" || url.scheme == "https") && url.path.empty()) url.path = "/";
  if (const char* query = g_uri_get_query(uri.get())) url.query = query;
  if (const char* fragment = g_uri_get_fragment(uri.get())) url.fragment = fragment;

  url.text = url.scheme + ":";
  if (g_uri_get_host(uri.get())) {
    url.text += "//";
    if (const char* userinfo = g_uri_get_userinfo(uri.get())) url.text += std::string(userinfo) + "@";
    url.text += url.host;
    if (url.port) url.text += ":" + std::to_string(*url.port);
  }
  url.text += url.path;
  if (url.query) url.text += "?" + *url.query;
  if (url.fragment) url.text += "#" + *url.fragment;
  return url;
}

}  // namespace trellis

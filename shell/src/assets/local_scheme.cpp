/*
 * Serves the local scheme from the asset table. A request URL becomes a path, the path is tried as
 * several candidate keys ending with index.html, and the bytes found go out with the configured
 * security headers, an allow-origin header for the requesting window and a content type. HTML
 * bodies are repaired to valid UTF-8. When nothing matches, a status 500 plain-text response names
 * the path.
 */
#include "trellis/assets/local_scheme.hpp"


#include "failure_texts.hpp"
#include "trellis/assets/content_type.hpp"
#include "trellis/url.hpp"
#include "utf8.hpp"

namespace trellis::assets {
namespace {

constexpr std::string_view kIndexPage = "index.html";
constexpr std::string_view kHtmlSuffix = ".html";
constexpr std::string_view kDirectoryIndexSuffix = "/index.html";
constexpr std::string_view kAllowOriginHeader = "Access-Control-Allow-Origin";
constexpr std::string_view kContentTypeHeader = "Content-Type";
constexpr std::string_view kPlainTextType = "text/plain";
constexpr int kStatusOk = 200;
constexpr int kStatusNotFound = 500;

std::string asKey(std::string_view candidate) {
  std::string key;
  key.reserve(candidate.size() + 1);
  // Table keys always begin with '/', which is added when the candidate lacks it.
  if (!candidate.starts_with('/')) key.push_back('/');
  key.append(candidate);
  return key;
}

constexpr int kCandidateCount = 4;

// The texts tried in turn: p, p + ".html", p + "/index.html", "index.html".
std::string candidate(const std::string& path, int i) {
  switch (i) {
    case 0: return path;
    case 1: return path + std::string(kHtmlSuffix);
    case 2: return path + std::string(kDirectoryIndexSuffix);
    default: return std::string(kIndexPage);
  }
}

void logFallback(const Logger& log, const std::string& path, const std::string& next) {
  if (!log) return;
  std::string text(texts::kFallbackStart);
  text.append(path).append(texts::kFallbackMiddle).append(next);
  log(LogLevel::Debug, text);
}

struct Found {
  std::string key;
  std::vector<std::uint8_t> bytes;
};

std::optional<Found> findAsset(const AssetTable& table, const std::string& path, const Logger& log) {
  for (int i = 0; i < kCandidateCount; ++i) {
    const std::string text = candidate(path, i);
    // Each try after the first logs a debug message naming the requested path and the next
    // candidate.
    if (i > 0) logFallback(log, path, text);
    std::string key = asKey(text);
    // For path docs the keys tried are /docs, /docs.html, /docs/index.html and /index.html, so a
    // missing page falls back to the index page.
    if (auto bytes = table.lookup(key)) return Found{std::move(key), std::move(*bytes)};
  }
  return std::nullopt;
}

std::string_view asText(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// HTML bodies are sent as UTF-8 text: invalid sequences become U+FFFD.
void makeHtmlText(std::vector<std::uint8_t>& body) {
  if (isValidUtf8(asText(body))) return;
  const std::string text = toUtf8Lossy(asText(body));
  body.assign(text.begin(), text.end());
}

LocalResponse notFound(const std::string& path, std::string origin, const Logger& log) {
  std::string message(texts::kAssetNotFound);
  message.append(path);
  if (log) log(LogLevel::Error, message);
  LocalResponse response;
  response.status = kStatusNotFound;
  response.headers.emplace_back(kAllowOriginHeader, std::move(origin));
  response.headers.emplace_back(kContentTypeHeader, kPlainTextType);
  response.body.assign(message.begin(), message.end());
  return response;
}

}  // namespace

std::string requestPath(std::string_view requestUrl) {
  // Query and fragment are cut, and a URL outside the local origin gives an empty path; the origin
  // plus /docs/?x=1 becomes docs, and the bare origin becomes index.html.
  const std::string_view address = requestUrl.substr(0, requestUrl.find_first_of("?#"));
  std::string_view raw = address.starts_with(kLocalOrigin) ? address.substr(kLocalOrigin.size()) : std::string_view{};
  if (raw.ends_with('/')) raw.remove_suffix(1);
  std::string path = toUtf8Lossy(percentDecode(raw));
  if (path.empty()) return std::string(kIndexPage);
  if (path.starts_with('/')) path.erase(0, 1);
  return path;
}

std::string windowOrigin(std::string_view windowUrl) {
  // A page loads its resources in a burst from one window address; parsing
  // that address once per change, not once per request, keeps the handler
  // close to the cost of decoding alone. One entry per thread, no lock.
  thread_local std::string lastUrl;
  thread_local std::string lastOrigin;
  // The cache answers only when an origin is stored and the URL is unchanged; an unparsable URL
  // yields the origin text null.
  if (!lastOrigin.empty() && windowUrl == lastUrl) return lastOrigin;
  const auto url = parseUrl(windowUrl);
  std::string origin = url ? url->origin() : std::string("null");
  lastUrl.assign(windowUrl);
  lastOrigin = origin;
  return origin;
}

LocalResponse serveLocal(const AssetTable& table, std::string_view requestUrl, std::string_view windowUrl,
                         const SecuritySettings& security, const Logger& log) {
  const std::string path = requestPath(requestUrl);
  std::optional<Found> found = findAsset(table, path, log);
  if (!found) return notFound(path, windowOrigin(windowUrl), log);

  LocalResponse response;
  response.status = kStatusOk;
  response.body = std::move(found->bytes);
  // The UTF-8 repair follows the key actually found, so an index.html fallback is repaired too,
  // while the content type below is taken from the requested path.
  if (found->key.ends_with(kHtmlSuffix)) makeHtmlText(response.body);
  response.headers.reserve((security.headers ? security.headers->size() : 0) + 2);
  // Configured security headers come first, then the two headers added here.
  if (security.headers) response.headers.assign(security.headers->begin(), security.headers->end());
  response.headers.emplace_back(kAllowOriginHeader, windowOrigin(windowUrl));
  response.headers.emplace_back(kContentTypeHeader, responseContentType(path, response.body));
  return response;
}

}  // namespace trellis::assets

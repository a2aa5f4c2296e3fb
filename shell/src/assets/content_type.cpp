/*
 * Picks a MIME type for a served file by sniffing its body or by its extension, with text/html for
 * any extension not in the table.
 */
#include "trellis/assets/content_type.hpp"

namespace trellis::assets {
namespace {

struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

constexpr ExtensionType kExtensionTypes[] = {
    {"bin", "application/octet-stream"},
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
};
constexpr std::string_view kUnknownExtensionType = "text/html";
constexpr std::string_view kPlainText = "text/plain";

}  // namespace

std::string_view contentTypeForExtension(std::string_view path) noexcept {
  const std::size_t dot = path.rfind('.');
  // The extension is everything after the last dot, so README is compared whole and a.d/file
  // yields d/file; neither is listed, so both get text/html.
  const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (const ExtensionType& entry : kExtensionTypes) {
    if (entry.extension == extension) return entry.type;
  }
  return kUnknownExtensionType;
}

std::string_view responseContentType(std::string_view path, std::span<const std::uint8_t> body) noexcept {
  // SVG goes by extension before sniffing, since an SVG body opening with an XML declaration would
  // sniff as text/xml.
  if (path.ends_with(".svg")) return contentTypeForExtension(path);
  const std::optional<std::string_view> sniffed = sniffContentType(body);
  // A sniffed text/plain is not taken, so the extension decides instead.
  if (sniffed && *sniffed != kPlainText) return *sniffed;
  return contentTypeForExtension(path);
}

}  // namespace trellis::assets

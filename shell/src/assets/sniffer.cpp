// Content sniffing by leading bytes. Binary formats are matched by fixed
// signatures; the three text kinds (HTML, XML, "#!" scripts) by the rules of
// the local scheme.
#include <algorithm>
#include <array>
#include <string_view>

#include "trellis/assets/content_type.hpp"

namespace trellis::assets {
namespace {

using namespace std::string_view_literals;

// Bytes expected at `offset`; with a non-zero `window` they may start
// anywhere in [offset, offset + window).
struct Pattern {
  std::size_t offset = 0;
  std::string_view bytes;
  std::size_t window = 0;
};

// A type matches when both of its patterns match; the default second pattern has no bytes and so
// always matches.
struct Signature {
  std::string_view type;
  Pattern first;
  Pattern second{};
};

// Checked in order; the more specific form of a container comes first.
constexpr Signature kBinarySignatures[] = {
    {"image/png", {0, "\x89PNG\r\n\x1A\n"sv}},
    {"image/jpeg", {0, "\xFF\xD8\xFF"sv}},
    {"image/gif", {0, "GIF87a"sv}},
    {"image/gif", {0, "GIF89a"sv}},
    {"image/webp", {0, "RIFF"sv}, {8, "WEBP"sv}},
    {"audio/wav", {0, "RIFF"sv}, {8, "WAVE"sv}},
    {"video/x-msvideo", {0, "RIFF"sv}, {8, "AVI "sv}},
    {"image/vnd.microsoft.icon", {0, "\x00\x00\x01\x00"sv}},
    // "BM" alone is too weak for text; also require a known header size.
    {"image/bmp", {0, "BM"sv}, {14, "\x28\x00\x00\x00"sv}},
    {"image/bmp", {0, "BM"sv}, {14, "\x6C\x00\x00\x00"sv}},
    {"image/bmp", {0, "BM"sv}, {14, "\x7C\x00\x00\x00"sv}},
    {"image/tiff", {0, "II*\x00"sv}},
    {"image/tiff", {0, "MM\x00*"sv}},
    {"image/avif", {4, "ftypavif"sv}},
    {"image/heic", {4, "ftypheic"sv}},
    {"audio/mp4", {4, "ftypM4A "sv}},
    {"video/quicktime", {4, "ftypqt  "sv}},
    {"video/mp4", {4, "ftyp"sv}},
    {"video/webm", {0, "\x1A\x45\xDF\xA3"sv}, {4, "webm"sv, 60}},
    {"video/x-matroska", {0, "\x1A\x45\xDF\xA3"sv}},
    {"audio/mpeg", {0, "ID3"sv}},
    {"audio/mpeg", {0, "\xFF\xFB"sv}},
    {"audio/mpeg", {0, "\xFF\xF3"sv}},
    {"audio/mpeg", {0, "\xFF\xF2"sv}},
    {"audio/aac", {0, "\xFF\xF1"sv}},
    {"audio/aac", {0, "\xFF\xF9"sv}},
    {"audio/ogg", {0, "OggS"sv}},
    {"audio/x-flac", {0, "fLaC"sv}},
    {"audio/midi", {0, "MThd"sv}},
    {"font/woff", {0, "wOFF"sv}},
    {"font/woff2", {0, "wOF2"sv}},
    {"font/ttf", {0, "\x00\x01\x00\x00\x00"sv}},
    {"font/otf", {0, "OTTO"sv}},
    {"font/collection", {0, "ttcf"sv}},
    {"application/pdf", {0, "%PDF-"sv}},
    {"application/zip", {0, "PK\x03\x04"sv}},
    {"application/gzip", {0, "\x1F\x8B\x08"sv}},
    {"application/x-bzip2", {0, "BZh"sv}},
    {"application/x-xz", {0, "\xFD" "7zXZ\x00"sv}},
    {"application/zstd", {0, "\x28\xB5\x2F\xFD"sv}},
    {"application/x-7z-compressed", {0, "7z\xBC\xAF\x27\x1C"sv}},
    {"application/vnd.rar", {0, "Rar!\x1A\x07"sv}},
    {"application/x-tar", {257, "ustar"sv}},
    {"application/wasm", {0, "\x00" "asm"sv}},
    {"application/x-executable", {0, "\x7F" "ELF"sv}},
    {"application/vnd.sqlite3", {0, "SQLite format 3\x00"sv}},
};

// HTML openings of the WHATWG MIME Sniffing Standard; each must be followed
// by a space or ">".
constexpr std::array kHtmlOpenings = {
    "<!DOCTYPE HTML"sv, "<HTML"sv, "<HEAD"sv,  "<SCRIPT"sv, "<IFRAME"sv, "<H1"sv, "<DIV"sv,  "<FONT"sv,   "<TABLE"sv,
    "<A"sv,             "<STYLE"sv, "<TITLE"sv, "<B"sv,      "<BODY"sv,   "<BR"sv, "<P"sv,   "<!--"sv,
};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF"sv;

std::string_view asText(std::span<const std::uint8_t> body) {
  return {reinterpret_cast<const char*>(body.data()), body.size()};
}

bool matches(std::string_view text, const Pattern& pattern) {
  if (pattern.bytes.empty()) return true;
  // A fixed pattern beyond the end of a short body is compared against an empty view instead of
  // throwing, so it simply fails.
  if (pattern.window == 0) return text.substr(std::min(pattern.offset, text.size())).starts_with(pattern.bytes);
  if (pattern.offset >= text.size()) return false;
  // The area length lets a match begin at the last window position: for webm, offset 4 and window
  // 60 give bytes 4 to 66, so the text may start at 4 through 63.
  const std::string_view area = text.substr(pattern.offset, pattern.window + pattern.bytes.size() - 1);
  return area.find(pattern.bytes) != std::string_view::npos;
}

bool isWhiteSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

std::string_view skipWhiteSpace(std::string_view text) {
  const auto first = std::ranges::find_if_not(text, isWhiteSpace);
  return text.substr(static_cast<std::size_t>(first - text.begin()));
}

// ASCII-only upper-casing; the openings are stored in upper case, so the comparison ignores case.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool startsWithHtmlOpening(std::string_view text, std::string_view opening) {
  // The text must be longer than the opening so a following byte exists: <html> matches <HTML
  // because '>' follows, while <br/> fails because '/' follows <BR, and <!--x fails likewise.
  if (text.size() <= opening.size()) return false;
  for (std::size_t i = 0; i < opening.size(); ++i) {
    if (upper(text[i]) != opening[i]) return false;
  }
  const char next = text[opening.size()];
  return next == ' ' || next == '>';
}

bool looksLikeHtml(std::string_view text) {
  // Leading tab, line feed, form feed, carriage return and space are skipped; a byte order mark is
  // not, unlike in the XML check.
  const std::string_view rest = skipWhiteSpace(text);
  return std::ranges::any_of(kHtmlOpenings,
                             [&](std::string_view opening) { return startsWithHtmlOpening(rest, opening); });
}

bool looksLikeXml(std::string_view text) {
  std::string_view rest = skipWhiteSpace(text);
  // One UTF-8 byte order mark is allowed between leading whitespace and the XML declaration.
  if (rest.starts_with(kUtf8Bom)) rest = skipWhiteSpace(rest.substr(kUtf8Bom.size()));
  return rest.starts_with("<?xml");
}

}  // namespace

std::optional<std::string_view> sniffContentType(std::span<const std::uint8_t> body) noexcept {
  const std::string_view text = asText(body);
  // The first matching signature wins, so specific forms such as webm or branded ftyp boxes must
  // stay listed before their general forms.
  for (const Signature& signature : kBinarySignatures) {
    if (matches(text, signature.first) && matches(text, signature.second)) return signature.type;
  }
  // Text kinds are tried only when no binary signature matched, in the order script, XML, HTML;
  // nullopt means no kind was recognised.
  if (text.starts_with("#!")) return "text/x-shellscript";
  if (looksLikeXml(text)) return "text/xml";
  if (looksLikeHtml(text)) return "text/html";
  return std::nullopt;
}

}  // namespace trellis::assets

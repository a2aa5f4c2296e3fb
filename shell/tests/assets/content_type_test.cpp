/*
 * Tests how a served file's type is chosen: sniffContentType names a type from the opening bytes
 * or gives nothing, contentTypeForExtension maps the text after the last dot, and
 * responseContentType combines the two for a path and body. Each parameterised table pairs a row
 * struct with a PrintTo overload and a name generator, so listings show a short case name rather
 * than raw bytes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "trellis/assets/content_type.hpp"

namespace trellis::assets {
namespace {

using namespace std::string_literals;

// Reinterprets the string's bytes as unsigned without copying; the span is valid only while that
// string lives.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct SniffCase {
  const char* name;
  std::string body;
  // nullopt means the bytes carry no recognised signature.
  std::optional<std::string_view> type;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SniffCase& c, std::ostream* out) { *out << c.name; }

class Sniffing : public ::testing::TestWithParam<SniffCase> {};

TEST_P(Sniffing, NamesTheTypeOfTheOpeningBytes) {
  // A nullopt expectation passes only when sniffing also finds nothing.
  EXPECT_EQ(sniffContentType(bytesOf(GetParam().body)), GetParam().type);
}

// Puts the signature at offset 257, behind 257 zero bytes, so sniffing must look that far. The s
// suffix makes the joined literal a std::string that keeps its embedded NUL; a plain character
// pointer would stop at it.
const std::string kTarHeader = std::string(257, '\0') + "ustar\0" "00"s;

// Every body uses the s suffix so embedded NUL bytes survive. The riff_other and bm_text rows show
// that a shared opening alone is not enough: the bytes after it decide. The lambda turns each
// row's name into the test name, which gtest allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Signatures, Sniffing,
    ::testing::Values(
        SniffCase{"png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "image/png"},
        SniffCase{"jpeg", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, "image/jpeg"},
        SniffCase{"gif87", "GIF87a\x01\0"s, "image/gif"},
        SniffCase{"gif89", "GIF89a\x01\0"s, "image/gif"},
        SniffCase{"webp", "RIFF\x24\0\0\0WEBPVP8 "s, "image/webp"},
        SniffCase{"wav", "RIFF\x24\0\0\0WAVEfmt "s, "audio/wav"},
        SniffCase{"riff_other", "RIFF\x24\0\0\0XXXX"s, std::nullopt},
        SniffCase{"ico", "\0\0\1\0\1\0\x20\x20"s, "image/vnd.microsoft.icon"},
        SniffCase{"bmp", "BM\x36\x10\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"s, "image/bmp"},
        SniffCase{"bm_text", "BMW owners club meets on Fridays"s, std::nullopt},
        SniffCase{"tiff", "II*\0\x08\0\0\0"s, "image/tiff"},
        SniffCase{"pdf", "%PDF-1.7\n"s, "application/pdf"},
        SniffCase{"zip", "PK\x03\x04\x14\0"s, "application/zip"},
        SniffCase{"gzip", "\x1F\x8B\x08\0\0\0\0\0"s, "application/gzip"},
        SniffCase{"woff", "wOFF\0\1\0\0"s, "font/woff"},
        SniffCase{"woff2", "wOF2\0\1\0\0"s, "font/woff2"},
        SniffCase{"ttf", "\0\1\0\0\0\x10\0\x80"s, "font/ttf"},
        SniffCase{"otf", "OTTO\0\x0A\0\x80"s, "font/otf"},
        SniffCase{"mp3_id3", "ID3\x04\0\0\0\0"s, "audio/mpeg"},
        SniffCase{"mp3_frame", "\xFF\xFB\x90\x64"s, "audio/mpeg"},
        SniffCase{"ogg", "OggS\0\x02"s, "audio/ogg"},
        SniffCase{"flac", "fLaC\0\0\0\x22"s, "audio/x-flac"},
        SniffCase{"mp4", "\0\0\0\x20" "ftypisom\0\0\x02\0"s, "video/mp4"},
        SniffCase{"m4a", "\0\0\0\x20" "ftypM4A \0\0\0\0"s, "audio/mp4"},
        SniffCase{"avif", "\0\0\0\x1C" "ftypavif"s, "image/avif"},
        SniffCase{"webm", "\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x84webm"s, "video/webm"},
        SniffCase{"matroska", "\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x88matroska"s, "video/x-matroska"},
        SniffCase{"wasm", "\0asm\1\0\0\0"s, "application/wasm"},
        SniffCase{"xz", "\xFD" "7zXZ\0\0"s, "application/x-xz"},
        SniffCase{"tar", kTarHeader, "application/x-tar"},
        SniffCase{"sqlite", "SQLite format 3\0\x10\0"s, "application/vnd.sqlite3"}),
    [](const auto& info) { return std::string(info.param.name); });

// Leading white space is skipped before HTML and XML but not before "#!", and a byte-order mark is
// skipped before XML only. In these rows a tag counts when followed by a space or ">", so "<html"
// at the end or before a newline gives nothing, and "<bold>" matches no listed tag. Script, style
// and SVG text without a declaration stay unsniffed, leaving the choice to the extension.
INSTANTIATE_TEST_SUITE_P(
    TextKinds, Sniffing,
    ::testing::Values(
        SniffCase{"doctype_lower", "<!doctype html>\n<html>", "text/html"},
        SniffCase{"doctype_after_space", " \t\r\n\f<!DOCTYPE HTML>", "text/html"},
        SniffCase{"html_mixed_case", "<HtMl lang=\"en\">", "text/html"},
        SniffCase{"p_tag", "<p>text</p>", "text/html"},
        SniffCase{"a_with_space", "<a href=\"x\">", "text/html"},
        SniffCase{"br", "<br>", "text/html"},
        SniffCase{"comment", "<!-- note -->", "text/html"},
        SniffCase{"script", "<script>x()</script>", "text/html"},
        SniffCase{"needs_terminator", "<bold>", std::nullopt},
        SniffCase{"html_at_end", "<html", std::nullopt},
        SniffCase{"html_then_newline", "<html\n>", std::nullopt},
        SniffCase{"bom_before_html", "\xEF\xBB\xBF<html>", std::nullopt},
        SniffCase{"xml", "<?xml version=\"1.0\"?><svg/>", "text/xml"},
        SniffCase{"xml_after_space", "\n  <?xml version=\"1.0\"?>", "text/xml"},
        SniffCase{"xml_after_bom", "\xEF\xBB\xBF<?xml version=\"1.0\"?>", "text/xml"},
        SniffCase{"xml_after_bom_and_space", "\xEF\xBB\xBF \n<?xml version=\"1.0\"?>", "text/xml"},
        SniffCase{"svg_without_declaration", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", std::nullopt},
        SniffCase{"shell", "#!/bin/sh\necho hi\n", "text/x-shellscript"},
        SniffCase{"shell_after_space", " #!/bin/sh", std::nullopt},
        SniffCase{"script_text", "const a = 1;\n", std::nullopt},
        SniffCase{"css_text", ".logo { height: 6em; }", std::nullopt},
        SniffCase{"empty", "", std::nullopt},
        SniffCase{"white_space_only", "   \n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExtensionCase {
  const char* path;
  std::string_view type;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ExtensionCase& c, std::ostream* out) { *out << c.path; }

class ExtensionTable : public ::testing::TestWithParam<ExtensionCase> {};

// Matching is by the text after the last dot, with text/html for anything not listed.
TEST_P(ExtensionTable, MapsTheTextAfterTheLastDot) {
  EXPECT_EQ(contentTypeForExtension(GetParam().path), GetParam().type) << GetParam().path;
}

// Traced: "a.tar.gz" looks only at "gz", which is not listed; "a.b/c" takes "b/c" after the dot in
// the folder name; and "js" without a dot is taken whole and maps to JavaScript. Several
// stylesheet dialects share text/css.
INSTANTIATE_TEST_SUITE_P(
    Entries, ExtensionTable,
    ::testing::Values(ExtensionCase{"data.bin", "application/octet-stream"}, ExtensionCase{"a.css", "text/css"},
                      ExtensionCase{"a.less", "text/css"}, ExtensionCase{"a.sass", "text/css"},
                      ExtensionCase{"a.styl", "text/css"}, ExtensionCase{"a.csv", "text/csv"},
                      ExtensionCase{"a.html", "text/html"}, ExtensionCase{"a.ico", "image/vnd.microsoft.icon"},
                      ExtensionCase{"a.js", "text/javascript"}, ExtensionCase{"a.mjs", "text/javascript"},
                      ExtensionCase{"a.json", "application/json"}, ExtensionCase{"a.jsonld", "application/ld+json"},
                      ExtensionCase{"a.mp4", "video/mp4"}, ExtensionCase{"a.rtf", "application/rtf"},
                      ExtensionCase{"assets/a.svg", "image/svg+xml"}, ExtensionCase{"a.txt", "text/plain"},
                      // Anything else, letter case included, is HTML.
                      ExtensionCase{"a.JS", "text/html"}, ExtensionCase{"a.png", "text/html"},
                      ExtensionCase{"assets", "text/html"}, ExtensionCase{"js", "text/javascript"},
                      ExtensionCase{"a.b/c", "text/html"}, ExtensionCase{"a.tar.gz", "text/html"},
                      ExtensionCase{"a.", "text/html"}, ExtensionCase{"", "text/html"}));

struct ResponseTypeCase {
  const char* path;
  std::string body;
  std::string_view type;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ResponseTypeCase& c, std::ostream* out) { *out << c.path; }

class ResponseType : public ::testing::TestWithParam<ResponseTypeCase> {};

TEST_P(ResponseType, SniffsUnlessSvgThenFallsBackToTheExtension) {
  EXPECT_EQ(responseContentType(GetParam().path, bytesOf(GetParam().body)), GetParam().type) << GetParam().path;
}

// A sniffed type wins over the extension, as notes.txt with "#!" and a/b/styles.css with a doctype
// show; without one the extension decides, as main.js does. A .svg path keeps image/svg+xml
// whatever the body sniffs as.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseType,
    ::testing::Values(ResponseTypeCase{"index.html", "<!doctype html>", "text/html"},
                      ResponseTypeCase{"missing.svg", "<!doctype html>", "image/svg+xml"},
                      ResponseTypeCase{"logo.svg", "<?xml version=\"1.0\"?><svg/>", "image/svg+xml"},
                      ResponseTypeCase{"missing.png", "<!doctype html>", "text/html"},
                      ResponseTypeCase{"main.js", "const a = 1;", "text/javascript"},
                      ResponseTypeCase{"styles.css", ".a{}", "text/css"},
                      ResponseTypeCase{"notes.txt", "hello", "text/plain"},
                      ResponseTypeCase{"notes.txt", "#!/bin/sh", "text/x-shellscript"},
                      ResponseTypeCase{"feed.json", "<?xml version=\"1.0\"?>", "text/xml"},
                      ResponseTypeCase{"image.bin", "\x89PNG\r\n\x1A\n", "image/png"},
                      ResponseTypeCase{"a/b/styles.css", "<!doctype html>", "text/html"},
                      ResponseTypeCase{"assets", "plain words", "text/html"}));

}  // namespace
}  // namespace trellis::assets

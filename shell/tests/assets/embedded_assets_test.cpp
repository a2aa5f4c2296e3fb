// Tests against the real table that the build packs from the start page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>

#include <glib.h>

#include "allocation_counter.hpp"
#include "embedded_assets.hpp"
#include "trellis/assets/local_scheme.hpp"

namespace trellis::assets {
namespace {

// The page the requests come from; the expected Access-Control-Allow-Origin header is its origin,
// without the path.
constexpr std::string_view kDashboard = "https://app.larkspan.com/dashboard";

// A function-local static builds the table once, on first use, and shares it across the tests.
const AssetTable& realTable() {
  static const AssetTable table(larkspan::embeddedAssets());
  return table;
}

// substr(1) drops the key's leading "/": joining an absolute path with operator/ would replace the
// directory instead of appending. A missing file reads as an empty vector.
std::vector<std::uint8_t> sourceFile(std::string_view key) {
  const std::filesystem::path path = std::filesystem::path(LARKSPAN_START_PAGE_DIR) / key.substr(1);
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a Content-Security-Policy hash source: SHA-256 of the bytes, base64-encoded, in quotes
// after "sha256-". The 32-byte digest gives 44 base64 characters, so the whole is 8 + 44 + 1 = 53
// characters.
std::string sha256HashSource(const std::vector<std::uint8_t>& bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, bytes.data(), static_cast<gssize>(bytes.size()));
  guint8 digest[32];
  // In and out: g_checksum_get_digest reads the buffer size from it and writes the digest length
  // back.
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* base64 = g_base64_encode(digest, length);
  std::string source = "'sha256-" + std::string(base64) + "'";
  g_free(base64);
  return source;
}

TEST(EmbeddedAssets, HoldsExactlyTheFiveStartPageFiles) {
  std::vector<std::string_view> keys;
  for (const AssetEntry& entry : realTable().entries()) keys.push_back(entry.key);
  // Sorting makes the comparison independent of the table's storage order.
  std::ranges::sort(keys);
  EXPECT_EQ(keys, (std::vector<std::string_view>{"/assets/javascript.svg", "/assets/shell.svg", "/index.html",
                                                 "/main.js", "/styles.css"}));
}

TEST(EmbeddedAssets, EveryEntryDecodesToItsSourceFileAndIsSmallerStored) {
  for (const AssetEntry& entry : realTable().entries()) {
    const auto decoded = realTable().lookup(entry.key);
    ASSERT_TRUE(decoded.has_value()) << entry.key;
    const auto source = sourceFile(entry.key);
    // Guards against a path that did not open, since sourceFile then returns nothing.
    ASSERT_FALSE(source.empty()) << entry.key;
    EXPECT_EQ(*decoded, source) << entry.key;
    EXPECT_LT(entry.brotli.size(), decoded->size()) << entry.key;
  }
}

TEST(EmbeddedAssets, StreamsUseA22BitWindow) {
  // The first bits of a Brotli stream code the window size: 0b0010001 in the
  // low seven bits (read from bit 0) means WBITS 22.
  for (const AssetEntry& entry : realTable().entries()) {
    ASSERT_FALSE(entry.brotli.empty());
    const std::uint8_t first = entry.brotli[0];
    ASSERT_EQ(first & 1, 1) << entry.key;
    // Traced: the test needs bit 0 set and bits 1 to 3 reading 5, since 17 + 5 = 22; a first byte
    // whose low four bits are 1011 passes.
    EXPECT_EQ(17 + ((first >> 1) & 7), 22) << entry.key;
  }
}

TEST(EmbeddedAssets, GlobalHashIsTheStoredScriptsHashSource) {
  const auto script = realTable().lookup("/main.js");
  ASSERT_TRUE(script.has_value());
  ASSERT_EQ(realTable().globalHashes().size(), 1u);
  const HashSource& hash = realTable().globalHashes()[0];
  EXPECT_EQ(hash.kind, HashKind::Script);
  // The hash is recomputed from the decoded script, so the stored value must describe the bytes
  // actually served.
  EXPECT_EQ(hash.source, sha256HashSource(*script));
  EXPECT_EQ(hash.source.size(), 53u);
  EXPECT_TRUE(realTable().pageHashes("/index.html").empty());
}

TEST(EmbeddedAssets, FindingARealKeyAllocatesNothing) {
  const testing::CountAllocations counter;
  for (const char* key : {"/index.html", "/main.js", "/styles.css", "/assets/shell.svg", "/assets/javascript.svg"}) {
    EXPECT_NE(realTable().find(key), nullptr) << key;
  }
  EXPECT_EQ(realTable().find("/missing.png"), nullptr);
  EXPECT_EQ(counter.count(), 0u);
}

struct ServeCase {
  const char* name;
  const char* url;
  const char* key;  // the file whose content is the body
  const char* type;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ServeCase& c, std::ostream* out) { *out << c.name; }

class ServeStartPage : public ::testing::TestWithParam<ServeCase> {};

TEST_P(ServeStartPage, AnswersWithTheRightFileAndType) {
  const ServeCase& c = GetParam();
  // A 200 answer is expected for every row, including the fallbacks.
  const auto response = serveLocal(realTable(), c.url, kDashboard, {});
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, sourceFile(c.key));
  // Exactly these two headers in this order; any extra header fails the comparison.
  const std::vector<Header> expected{{"Access-Control-Allow-Origin", "https://app.larkspan.com"},
                                     {"Content-Type", c.type}};
  EXPECT_EQ(response.headers, expected);
}

// Rows trace the fallbacks: a trailing "/", query and hash are dropped and percent-escapes are
// decoded before the key is looked up, and "/index" names the page. A folder, a missing file,
// another host, or escapes that decode to invalid UTF-8 all serve "/index.html", while the type
// still follows the requested path, so missing.svg answers with image/svg+xml.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ServeStartPage,
    ::testing::Values(
        ServeCase{"bare_origin", "trellis://localhost", "/index.html", "text/html"},
        ServeCase{"root", "trellis://localhost/", "/index.html", "text/html"},
        ServeCase{"index_without_extension", "trellis://localhost/index", "/index.html", "text/html"},
        ServeCase{"script_with_query", "trellis://localhost/main.js?v=2#top", "/main.js", "text/javascript"},
        ServeCase{"script_with_slash", "trellis://localhost/main.js/", "/main.js", "text/javascript"},
        ServeCase{"script_escaped", "trellis://localhost/%6Dain.js", "/main.js", "text/javascript"},
        ServeCase{"styles", "trellis://localhost/styles.css", "/styles.css", "text/css"},
        ServeCase{"shell_logo", "trellis://localhost/assets/shell.svg", "/assets/shell.svg", "image/svg+xml"},
        ServeCase{"javascript_logo", "trellis://localhost/assets/javascript.svg", "/assets/javascript.svg",
                  "image/svg+xml"},
        ServeCase{"folder", "trellis://localhost/assets", "/index.html", "text/html"},
        ServeCase{"missing_png", "trellis://localhost/missing.png", "/index.html", "text/html"},
        ServeCase{"missing_svg", "trellis://localhost/missing.svg", "/index.html", "image/svg+xml"},
        ServeCase{"deeper_styles", "trellis://localhost/a/b/styles.css", "/index.html", "text/html"},
        ServeCase{"other_host", "trellis://example.com/main.js", "/index.html", "text/html"},
        ServeCase{"invalid_utf8_escapes", "trellis://localhost/%FF%FEmain.js", "/index.html", "text/html"},
        ServeCase{"invalid_utf8_in_svg_path", "trellis://localhost/%C3(.svg", "/index.html", "image/svg+xml"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultWindowIcon, Is32By32RgbaWithCleanTransparentPixels) {
  const Image icon = larkspan::defaultWindowIcon();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 × 32 pixels × 4 channels = 4096 bytes.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  std::size_t visible = 0, opaque = 0;
  std::uint32_t left = 32, right = 0, top = 32, bottom = 0;
  for (std::uint32_t i = 0; i < 1024; ++i) {
    const auto pixel = icon.rgba.subspan(i * 4, 4);
    if (pixel[3] == 0) {
      // A fully transparent pixel must have all colour channels at zero.
      EXPECT_TRUE(pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0) << "pixel " << i;
      continue;
    }
    ++visible;
    if (pixel[3] == 255) ++opaque;
    EXPECT_GE(std::min({pixel[0], pixel[1], pixel[2]}), 200) << "pixel " << i << " is not white";
    // Column is i % 32 and row i / 32; pixel 70 lies at column 6, row 2. The four bounds track the
    // drawn emblem's box.
    left = std::min(left, i % 32), right = std::max(right, i % 32);
    top = std::min(top, i / 32), bottom = std::max(bottom, i / 32);
  }
  // A line-art emblem: a minority of the pixels, some of them solid.
  EXPECT_GT(visible, 100u);
  EXPECT_LT(visible, 400u);
  EXPECT_GT(opaque, 0u);
  // About 18 pixels across, centred.
  EXPECT_NEAR(right - left + 1, 18, 3);
  EXPECT_NEAR(bottom - top + 1, 18, 3);
  EXPECT_NEAR(left + right, 31, 2);
  EXPECT_NEAR(top + bottom, 31, 2);
}

}  // namespace
}  // namespace trellis::assets

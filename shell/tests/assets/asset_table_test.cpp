#include <gtest/gtest.h>

#include <string>

#include "allocation_counter.hpp"
#include "table_builder.hpp"
#include "trellis/assets/asset_table.hpp"
#include "trellis/assets/brotli.hpp"

namespace trellis::assets {
namespace {

using testing::CountAllocations;
using testing::OwnedTable;

// Copies the text into the byte vector type that lookup returns, so results compare with ==.
std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TEST(AssetTable, LookupDecodesEachEntryToItsContent) {
  const OwnedTable owned({{"/index.html", "<!doctype html><p>hi</p>\n"},
                          {"/main.js", "console.log(1);\n"},
                          {"/assets/a.svg", "<svg/>"},
                          {"/empty.txt", ""}});
  EXPECT_EQ(owned.table().lookup("/index.html"), bytesOf("<!doctype html><p>hi</p>\n"));
  EXPECT_EQ(owned.table().lookup("/main.js"), bytesOf("console.log(1);\n"));
  EXPECT_EQ(owned.table().lookup("/assets/a.svg"), bytesOf("<svg/>"));
  // Empty content decodes to an empty vector, which is distinct from a missing key.
  EXPECT_EQ(owned.table().lookup("/empty.txt"), std::vector<std::uint8_t>{});
}

TEST(AssetTable, KeysMatchExactlyByteForByte) {
  const OwnedTable owned({{"/index.html", "x"}, {"/main.js", "y"}});
  for (const char* key : {"/INDEX.html", "index.html", "/index.html/", "/index.htm", "/index.html ", "", "/",
                          "main.js", "/main.j"}) {
    EXPECT_FALSE(owned.table().lookup(key).has_value()) << key;
    EXPECT_EQ(owned.table().find(key), nullptr) << key;
  }
  // The view's length is 9, holding a trailing NUL byte; it must not match "/main.js", so keys
  // compare by length as well as by text.
  EXPECT_FALSE(owned.table().lookup(std::string_view("/main.js\0", 9)).has_value());
}

TEST(AssetTable, UndecodableStreamsCountAsMissing) {
  const std::string valid = [] {
    const auto stream = testing::brotliCompress("some content that compresses");
    return std::string(stream.begin(), stream.end());
  }();
  const OwnedTable owned({{"/garbage", "\xFF\x00\x12 not brotli", false},
                          {"/truncated", valid.substr(0, valid.size() - 3), false},
                          {"/trailing", valid + "extra", false},
                          {"/empty-stream", "", false},
                          {"/good", valid, false}});
  // The entry exists, so only decoding fails; lookup then reports it missing, just as for an
  // absent key.
  EXPECT_NE(owned.table().find("/garbage"), nullptr);
  EXPECT_FALSE(owned.table().lookup("/garbage").has_value());
  EXPECT_FALSE(owned.table().lookup("/truncated").has_value());
  // A complete stream followed by extra bytes is refused, as is a cut-off one.
  EXPECT_FALSE(owned.table().lookup("/trailing").has_value());
  EXPECT_FALSE(owned.table().lookup("/empty-stream").has_value());
  EXPECT_EQ(owned.table().lookup("/good"), bytesOf("some content that compresses"));
}

TEST(AssetTable, DecodeBufferGrowsBeyondTheStoredSize) {
  const std::string big(1 << 20, 'a');
  const auto stream = testing::brotliCompress(big);
  // A megabyte of one letter compresses to under 64 bytes, so the decoded output far exceeds the
  // stored size and the buffer must grow.
  ASSERT_LT(stream.size(), 64u);
  const auto decoded = decodeBrotli(stream);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->size(), big.size());
  EXPECT_EQ(std::string(decoded->begin(), decoded->end()), big);
}

TEST(AssetTable, FindingAKeyAllocatesNothing) {
  const OwnedTable owned({{"/index.html", "a"}, {"/main.js", "b"}, {"/styles.css", "c"}});
  const AssetTable& table = owned.table();
  {
    const CountAllocations counter;
    EXPECT_NE(table.find("/index.html"), nullptr);
    EXPECT_NE(table.find("/styles.css"), nullptr);
    // A key that ends with a real key still misses.
    EXPECT_EQ(table.find("/absent/index.html"), nullptr);
    EXPECT_EQ(counter.count(), 0u);
  }
  {
    // The counter does see allocations: decoding makes a copy.
    const CountAllocations counter;
    EXPECT_TRUE(table.lookup("/main.js").has_value());
    EXPECT_GT(counter.count(), 0u);
  }
}

TEST(AssetTable, PageHashesAreFoundByPage) {
  static constexpr HashSource global[] = {{HashKind::Script, "'sha256-a'"}};
  static constexpr HashSource page[] = {{HashKind::Style, "'sha256-b'"}, {HashKind::Script, "'sha256-c'"}};
  static constexpr PageHashes pages[] = {{"/index.html", page}};
  // The description lists no entries, so "/index.html" has page hashes yet no content.
  const AssetTable table(TableDescription{{}, {}, global, pages});
  ASSERT_EQ(table.globalHashes().size(), 1u);
  EXPECT_EQ(table.globalHashes()[0].source, "'sha256-a'");
  ASSERT_EQ(table.pageHashes("/index.html").size(), 2u);
  EXPECT_EQ(table.pageHashes("/index.html")[0].kind, HashKind::Style);
  EXPECT_TRUE(table.pageHashes("/other.html").empty());
  EXPECT_FALSE(table.lookup("/index.html").has_value());
}

TEST(PerfectHash, EveryKeyReachesItsOwnEntry) {
  std::vector<std::string> keys;
  // 500 distinct keys spread over seven directories by i % 7.
  for (int i = 0; i < 500; ++i) keys.push_back("/dir" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".js");
  const std::vector<std::string_view> views(keys.begin(), keys.end());
  const auto layout = buildPerfectHash(views);
  ASSERT_TRUE(layout.has_value()) << layout.error();
  const PerfectHashIndex index = layout->view();
  // With keys in input order, each key's candidate must be its own input index, so no two keys
  // share a slot.
  for (std::uint32_t i = 0; i < keys.size(); ++i) EXPECT_EQ(candidateEntry(index, keys[i]), i) << keys[i];
  // x & (x - 1) is 0 only for a power of two or zero; e.g. 1024 & 1023 = 0, while 768 & 767 = 512.
  EXPECT_EQ(index.slots.size() & (index.slots.size() - 1), 0u);
}

TEST(PerfectHash, RejectsDuplicateKeys) {
  const std::vector<std::string_view> keys{"/a", "/b", "/a"};
  const auto layout = buildPerfectHash(keys);
  ASSERT_FALSE(layout.has_value());
  EXPECT_NE(layout.error().find("duplicate"), std::string::npos);
}

TEST(PerfectHash, EmptyKeySetFindsNothing) {
  const auto layout = buildPerfectHash({});
  ASSERT_TRUE(layout.has_value());
  // Both an empty layout and a default-built index answer kEmptySlot instead of reading a slot
  // that does not exist.
  EXPECT_EQ(candidateEntry(layout->view(), "/index.html"), kEmptySlot);
  EXPECT_EQ(candidateEntry(PerfectHashIndex{}, "/index.html"), kEmptySlot);
}

}  // namespace
}  // namespace trellis::assets

// Builds small asset tables at run time for tests: compresses the given
// contents (or stores raw bytes as they are) and indexes the keys.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "trellis/assets/asset_table.hpp"

namespace trellis::assets::testing {

struct FileSpec {
  std::string key;
  std::string content;
  bool compress = true;  // false: `content` is stored as the stream itself
};

class OwnedTable {
 public:
  explicit OwnedTable(const std::vector<FileSpec>& files);
  const AssetTable& table() const { return *table_; }

 private:
  std::vector<std::string> keys_;
  std::vector<std::vector<std::uint8_t>> streams_;
  std::vector<AssetEntry> entries_;
  PerfectHashLayout index_;
  std::unique_ptr<AssetTable> table_;
};

std::vector<std::uint8_t> brotliCompress(const std::string& content);

}  // namespace trellis::assets::testing

/*
 * Builds an in-memory asset table for tests. Each FileSpec is Brotli-compressed or stored raw, a
 * perfect-hash index is built over its key, and the AssetTable is made from the owned vectors.
 */
#include "table_builder.hpp"

#include <stdexcept>
#include <string_view>

#include <brotli/encode.h>

namespace trellis::assets::testing {

// Sizes the buffer by the encoder's worst-case bound and compresses at quality 9 with window 22.
// It then shrinks the buffer to the length that BrotliEncoderCompress wrote back into size.
std::vector<std::uint8_t> brotliCompress(const std::string& content) {
  std::size_t size = BrotliEncoderMaxCompressedSize(content.size());
  std::vector<std::uint8_t> out(size);
  if (!BrotliEncoderCompress(9, 22, BROTLI_MODE_GENERIC, content.size(),
                             reinterpret_cast<const std::uint8_t*>(content.data()), &size, out.data())) {
    throw std::runtime_error("test data did not compress");
  }
  out.resize(size);
  return out;
}

OwnedTable::OwnedTable(const std::vector<FileSpec>& files) {
  for (const FileSpec& file : files) {
    keys_.push_back(file.key);
    streams_.push_back(file.compress ? brotliCompress(file.content)
                                     : std::vector<std::uint8_t>(file.content.begin(), file.content.end()));
  }
  std::vector<std::string_view> keyViews(keys_.begin(), keys_.end());
  // Entries are built only after keys_ and streams_ are complete, pairing each key with its stream
  // by index.
  for (std::size_t i = 0; i < keys_.size(); ++i) entries_.push_back({keys_[i], streams_[i]});
  auto index = buildPerfectHash(keyViews);
  // A failed index build throws with the builder's message, so a bad key set fails the test at
  // construction.
  if (!index) throw std::runtime_error(index.error());
  index_ = std::move(*index);
  table_ = std::make_unique<AssetTable>(TableDescription{entries_, index_.view(), {}, {}});
}

}  // namespace trellis::assets::testing

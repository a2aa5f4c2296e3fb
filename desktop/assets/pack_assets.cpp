// Build tool: packs the start-page folder into the asset table's source.
//
//   larkspan_pack_assets <start-page folder> <32x32 icon png> <output .cpp>
//
// Every file under the folder becomes an entry keyed by its absolute path
// ("/index.html"), compressed as one Brotli stream (quality 11, 22-bit
// window). The output also holds the perfect-hash index, the content-hash
// list and the decoded window icon. Any unreadable or uncompressible input
// stops the build with a message and a non-zero status.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include "trellis/assets/perfect_hash.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kBrotliQuality = 11;
constexpr int kBrotliWindowBits = 22;
constexpr std::string_view kScriptKey = "/main.js";
constexpr int kIconSize = 32;

using Bytes = std::vector<std::uint8_t>;
template <typename T>
using Result = std::expected<T, std::string>;

struct PackedFile {
  std::string key;
  Bytes compressed;
};

Result<Bytes> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot open " + path.string());
  Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::unexpected("cannot read " + path.string());
  return bytes;
}

// Compresses and checks that the stream decodes back to the same bytes.
Result<Bytes> compress(const Bytes& input, const std::string& key) {
  std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
  if (size == 0) return std::unexpected("too large to compress: " + key);
  Bytes out(size);
  if (!BrotliEncoderCompress(kBrotliQuality, kBrotliWindowBits, BROTLI_MODE_GENERIC, input.size(), input.data(),
                             &size, out.data())) {
    return std::unexpected("Brotli could not compress " + key);
  }
  out.resize(size);
  Bytes check(input.size());
  std::size_t decoded = check.size();
  if (BrotliDecoderDecompress(out.size(), out.data(), &decoded, check.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != input.size() || check != input) {
    return std::unexpected("compressed stream does not decode back: " + key);
  }
  return out;
}

std::string keyFor(const fs::path& root, const fs::path& file) {
  std::string key("/");
  key += file.lexically_relative(root).generic_string();
  return key;
}

// "'sha256-<base64>'" of the bytes.
std::string hashSource(const Bytes& bytes) {
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(G_CHECKSUM_SHA256),
                                                                   g_checksum_free);
  g_checksum_update(checksum.get(), bytes.data(), static_cast<gssize>(bytes.size()));
  std::uint8_t digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum.get(), digest, &length);
  std::unique_ptr<gchar, decltype(&g_free)> base64(g_base64_encode(digest, length), g_free);
  return "'sha256-" + std::string(base64.get()) + "'";
}

struct Packed {
  std::vector<PackedFile> files;
  std::string scriptHash;
};

Result<Packed> packFolder(const fs::path& root) {
  std::error_code error;
  if (!fs::is_directory(root, error)) return std::unexpected("not a folder: " + root.string());
  std::vector<fs::path> paths;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_directory()) paths.push_back(it->path());
  }
  if (error) return std::unexpected("cannot list " + root.string() + ": " + error.message());
  std::ranges::sort(paths);

  Packed packed;
  for (const fs::path& path : paths) {
    auto bytes = readFile(path);
    if (!bytes) return std::unexpected(bytes.error());
    const std::string key = keyFor(root, path);
    if (key == kScriptKey) packed.scriptHash = hashSource(*bytes);
    auto compressed = compress(*bytes, key);
    if (!compressed) return std::unexpected(compressed.error());
    packed.files.push_back({key, std::move(*compressed)});
  }
  if (packed.scriptHash.empty()) return std::unexpected("the start page has no " + std::string(kScriptKey));
  return packed;
}

// Non-premultiplied RGBA rows; fully transparent pixels become all zero.
Result<Bytes> readIcon(const fs::path& path) {
  GError* error = nullptr;
  std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> pixbuf(gdk_pixbuf_new_from_file(path.c_str(), &error),
                                                               g_object_unref);
  if (!pixbuf) {
    std::string message = "cannot load icon " + path.string() + ": " + (error ? error->message : "unknown error");
    g_clear_error(&error);
    return std::unexpected(message);
  }
  GdkPixbuf* image = pixbuf.get();
  const int channels = gdk_pixbuf_get_n_channels(image);
  if (gdk_pixbuf_get_width(image) != kIconSize || gdk_pixbuf_get_height(image) != kIconSize ||
      gdk_pixbuf_get_bits_per_sample(image) != 8 || (channels != 3 && channels != 4)) {
    return std::unexpected("icon must be 32x32 with 8-bit RGB or RGBA: " + path.string());
  }
  const int stride = gdk_pixbuf_get_rowstride(image);
  const guint8* pixels = gdk_pixbuf_read_pixels(image);
  Bytes rgba;
  rgba.reserve(kIconSize * kIconSize * 4);
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      const guint8* p = pixels + y * stride + x * channels;
      const guint8 alpha = channels == 4 ? p[3] : 255;
      if (alpha == 0) {
        rgba.insert(rgba.end(), {0, 0, 0, 0});
      } else {
        rgba.insert(rgba.end(), {p[0], p[1], p[2], alpha});
      }
    }
  }
  return rgba;
}

void writeByteArray(std::ostream& out, std::string_view name, const Bytes& bytes) {
  out << "constexpr std::uint8_t " << name << "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << (i % 16 == 0 ? "\n   " : "") << ' ' << static_cast<unsigned>(bytes[i]) << ',';
  }
  out << "\n};\n";
}

template <typename Range>
void writeNumbers(std::ostream& out, std::string_view name, const Range& numbers) {
  out << "constexpr std::uint32_t " << name << "[] = {";
  for (const auto n : numbers) out << n << "u, ";
  out << "};\n";
}

// Keys and hashes are plain printable ASCII paths, but escape anyway.
std::string cStringLiteral(std::string_view text) {
  std::ostringstream out;
  out << '"';
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out << escape;
    } else {
      out << c;
    }
  }
  out << '"';
  return out.str();
}

std::string generateSource(const Packed& packed, const trellis::assets::PerfectHashLayout& index, const Bytes& icon) {
  std::ostringstream out;
  out << "// Generated by larkspan_pack_assets from the start-page folder. Do not edit.\n"
         "#include \"embedded_assets.hpp\"\n\n#include <cstdint>\n\nnamespace {\n\n"
         "using namespace trellis::assets;\n\n";
  for (std::size_t i = 0; i < packed.files.size(); ++i) {
    writeByteArray(out, "kAsset" + std::to_string(i), packed.files[i].compressed);
  }
  out << "\nconstexpr AssetEntry kEntries[] = {\n";
  for (std::size_t i = 0; i < packed.files.size(); ++i) {
    out << "    {" << cStringLiteral(packed.files[i].key) << ", kAsset" << i << "},\n";
  }
  out << "};\n\n";
  writeNumbers(out, "kSeeds", index.seeds);
  writeNumbers(out, "kSlots", index.slots);
  out << "\nconstexpr HashSource kGlobalHashes[] = {{HashKind::Script, " << cStringLiteral(packed.scriptHash) << "}};\n\n";
  writeByteArray(out, "kWindowIconPixels", icon);
  out << "\n}  // namespace\n\n"
         "trellis::assets::TableDescription larkspan::embeddedAssets() {\n"
         "  return {kEntries, {kSeeds, kSlots}, kGlobalHashes, {}};\n}\n\n"
         "trellis::Image larkspan::defaultWindowIcon() {\n"
         "  return {"
      << kIconSize << ", " << kIconSize << ", kWindowIconPixels};\n}\n";
  return out.str();
}

// Writes beside the target and renames, so a failed run leaves no half file.
Result<void> writeAtomically(const fs::path& path, const std::string& text) {
  const fs::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush()) {
      return std::unexpected("cannot write " + temporary.string());
    }
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) return std::unexpected("cannot rename to " + path.string() + ": " + error.message());
  return {};
}

Result<void> run(const fs::path& folder, const fs::path& iconPath, const fs::path& output) {
  auto packed = packFolder(folder);
  if (!packed) return std::unexpected(packed.error());
  std::vector<std::string_view> keys;
  for (const PackedFile& file : packed->files) keys.push_back(file.key);
  auto index = trellis::assets::buildPerfectHash(keys);
  if (!index) return std::unexpected(index.error());
  auto icon = readIcon(iconPath);
  if (!icon) return std::unexpected(icon.error());
  return writeAtomically(output, generateSource(*packed, *index, *icon));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <start-page folder> <icon png> <output .cpp>\n", argv[0]);
    return 2;
  }
  const auto result = run(argv[1], argv[2], argv[3]);
  if (!result) {
    std::fprintf(stderr, "larkspan_pack_assets: error: %s\n", result.error().c_str());
    return 1;
  }
  return 0;
}

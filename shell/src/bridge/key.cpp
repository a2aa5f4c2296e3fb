/*
 * Creates the launch's bridge key and compares candidates against it. generate reads 16 bytes from
 * the system random source and writes them as 32 lowercase hex characters. It fails only when
 * getrandom reports an error other than an interruption.
 */
#include "trellis/bridge/key.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace trellis::bridge {
namespace {

constexpr std::size_t kKeyBytes = 16;

std::expected<std::array<std::uint8_t, kKeyBytes>, std::string> randomBytes() {
  std::array<std::uint8_t, kKeyBytes> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may return fewer bytes than requested, so the loop resumes where it stopped. An
    // EINTR interruption simply retries.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string("getrandom failed: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return bytes;
}

std::string toHex(const std::array<std::uint8_t, kKeyBytes>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    // The high nibble is written first, so byte 0x3A becomes '3' followed by 'a'.
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

}  // namespace

std::expected<BridgeKey, std::string> BridgeKey::generate() {
  auto bytes = randomBytes();
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return BridgeKey(toHex(*bytes));
}

bool BridgeKey::matches(std::string_view candidate) const {
  // A length mismatch returns at once. Only the comparison of equal-length texts is done without
  // an early exit.
  if (candidate.size() != text_.size()) return false;
  // Every byte is compared whatever the earlier ones held; volatile keeps the
  // compiler from ending the loop at the first difference.
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    difference = difference | static_cast<unsigned char>(text_[i] ^ candidate[i]);
  }
  return difference == 0;
}

}  // namespace trellis::bridge

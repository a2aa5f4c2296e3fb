// The bridge key: a per-launch secret that the shell's bridge set-up script
// carries, so that only calls made through it reach the bridge.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace trellis::bridge {

class BridgeKey {
 public:
  // 128 bits from the operating system's random source, as 32 lower-case hex digits.
  static std::expected<BridgeKey, std::string> generate();
  // A key with a known text, for tests and for a shell that gets its key elsewhere.
  static BridgeKey fromText(std::string text) { return BridgeKey(std::move(text)); }

  const std::string& text() const { return text_; }

  // Compares in time that depends only on the lengths, never on where the texts differ.
  bool matches(std::string_view candidate) const;

 private:
  explicit BridgeKey(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace trellis::bridge

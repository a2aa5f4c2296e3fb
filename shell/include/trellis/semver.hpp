// Semantic versions (SemVer 2.0.0): parsing and the canonical text form.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace trellis {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers, in order
  std::vector<std::string> build;  // build-metadata identifiers, in order

  // major.minor.patch, then "-" + pre-release and "+" + build when present.
  std::string toString() const;

  bool operator==(const SemVer&) const = default;
};

// Parses the whole text by the SemVer 2.0.0 grammar; the error is a readable
// description of what is wrong and where.
std::expected<SemVer, std::string> parseSemVer(std::string_view text);

}  // namespace trellis

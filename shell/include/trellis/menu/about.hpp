// The values the About panel shows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "trellis/settings.hpp"

namespace trellis::menu {

struct AboutRecord {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> copyright;
  // Kept for completeness; no About panel of ours shows them.
  std::optional<std::vector<std::string>> authors;

  bool operator==(const AboutRecord&) const = default;
};

// Product name and version text from the package identity; copyright and the
// publisher (as the one author) only when the bundle settings carry them.
AboutRecord aboutRecordFor(const PackageIdentity& package, const BundleSettings& bundle);

}  // namespace trellis::menu

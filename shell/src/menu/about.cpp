#include "trellis/menu/about.hpp"

namespace trellis::menu {

AboutRecord aboutRecordFor(const PackageIdentity& package, const BundleSettings& bundle) {
  AboutRecord record;
  record.name = package.name;
  record.version = package.version.toString();
  record.copyright = bundle.copyright;
  if (bundle.publisher) record.authors = std::vector<std::string>{*bundle.publisher};
  return record;
}

}  // namespace trellis::menu

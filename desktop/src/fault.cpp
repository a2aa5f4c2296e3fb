#include "fault.hpp"

#include "build_config.hpp"

namespace larkspan {
namespace {

// A facility whose initialisation fails.
class FailingFacility final : public trellis::Facility {
 public:
  std::string_view name() const override { return "fault"; }
  std::expected<void, std::string> initialize(trellis::Runtime&) override {
    return std::unexpected(std::string("initialisation refused by the test build"));
  }
};

}  // namespace

void addFaults(trellis::Builder& builder) {
  if constexpr (config::kFailingFacility) builder.facility(std::make_unique<FailingFacility>());
}

void addFaults(trellis::Context& context) {
  // A second window with the label of the first cannot be created.
  if constexpr (config::kDuplicateWindow) context.settings.app.windows.push_back(context.settings.app.windows.front());
}

}  // namespace larkspan

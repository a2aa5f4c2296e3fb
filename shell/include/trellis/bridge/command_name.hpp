// Splitting a command name into where the bridge sends it.
#pragma once

#include <string_view>
#include <variant>

namespace trellis::bridge {

inline constexpr std::string_view kFacilityPrefix = "plugin:";

// The channel facility and its data fetch command, which the manifest never governs.
inline constexpr std::string_view kChannelFacility = "__TRELLIS_CHANNEL__";
inline constexpr std::string_view kChannelFetchCommand = "plugin:__TRELLIS_CHANNEL__|fetch";

// "plugin:<facility>|<command>[|...]": the facility is the text up to the
// first "|", the command the text between the first and the second "|"
// (empty when there is no "|").
struct FacilityCall {
  std::string_view facility;
  std::string_view command;
  bool operator==(const FacilityCall&) const = default;
};
// Any name that does not begin with "plugin:".
struct ApplicationCall {
  std::string_view command;
  bool operator==(const ApplicationCall&) const = default;
};
using CallTarget = std::variant<FacilityCall, ApplicationCall>;

// The views point into `name`.
CallTarget splitCommandName(std::string_view name);

inline bool isFacilityCommand(std::string_view name) { return name.starts_with(kFacilityPrefix); }

}  // namespace trellis::bridge

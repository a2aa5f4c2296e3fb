/*
 * Finds the row whose name equals the invocation's command exactly, by linear search, and runs its
 * handler.
 */
#include "table_facility.hpp"

#include <algorithm>

namespace trellis::facilities {

bool TableFacility::handle(Invocation& invocation) {
  const auto entry = std::ranges::find(commands_, std::string_view(invocation.command), &CommandEntry::name);
  if (entry == commands_.end()) return false;
  entry->run(invocation);
  return true;
}

}  // namespace trellis::facilities

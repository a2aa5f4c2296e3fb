/*
 * Helpers for ScopeItem: looking up a member of a map-valued item, and building a map item whose
 * members all hold text.
 */
#include "trellis/acl/scope.hpp"

namespace trellis::acl {

const ScopeItem* ScopeItem::field(std::string_view key) const {
  const Map* members = map();
  if (members == nullptr) return nullptr;
  const auto found = members->find(key);
  return found == members->end() ? nullptr : &found->second;
}

ScopeItem textMap(std::initializer_list<std::pair<std::string_view, std::string_view>> members) {
  ScopeItem item;
  auto& map = item.value.emplace<ScopeItem::Map>();
  // A repeated key replaces the earlier text.
  for (const auto& [key, text] : members) map[std::string(key)].value.emplace<std::string>(text);
  return item;
}

}  // namespace trellis::acl

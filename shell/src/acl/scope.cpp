#include "trellis/acl/scope.hpp"

namespace trellis::acl {

const ScopeItem* ScopeItem::field(std::string_view key) const {
  const Map* members = map();
  if (members == nullptr) return nullptr;
  const auto found = members->find(key);
  return found == members->end() ? nullptr : &found->second;
}

ScopeItem textMap(std::initializer_list<std::pair<std::string_view, std::string_view>> members) {
  ScopeItem::Map result;
  for (const auto& [key, text] : members) result.insert_or_assign(std::string(key), ScopeItem(std::string(text)));
  return ScopeItem(std::move(result));
}

}  // namespace trellis::acl

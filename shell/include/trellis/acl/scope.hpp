// Scope items: the data a permission carries to bound what its commands may
// touch (the opener's URL items are maps {"url": pattern}). A facility reads
// and interprets its own items.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace trellis::acl {

struct ScopeItem {
  using Null = std::monostate;
  using List = std::vector<ScopeItem>;
  using Map = std::map<std::string, ScopeItem, std::less<>>;
  using Value = std::variant<Null, bool, double, std::string, List, Map>;

  Value value;

  ScopeItem() = default;
  ScopeItem(Value v) : value(std::move(v)) {}  // NOLINT: implicit on purpose, items read like data

  bool isNull() const { return std::holds_alternative<Null>(value); }
  const bool* boolean() const { return std::get_if<bool>(&value); }
  const double* number() const { return std::get_if<double>(&value); }
  const std::string* text() const { return std::get_if<std::string>(&value); }
  const List* list() const { return std::get_if<List>(&value); }
  const Map* map() const { return std::get_if<Map>(&value); }

  // The member `key` of a map item; null when this is no map or lacks it.
  const ScopeItem* field(std::string_view key) const;

  bool operator==(const ScopeItem&) const = default;
};

// A map item with text members, e.g. textMap({{"url", "https://*"}}).
ScopeItem textMap(std::initializer_list<std::pair<std::string_view, std::string_view>> members);

struct ScopeLists {
  std::vector<ScopeItem> allow;
  std::vector<ScopeItem> deny;
  bool operator==(const ScopeLists&) const = default;
};

}  // namespace trellis::acl

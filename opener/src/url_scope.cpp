#include "url_scope.hpp"

#include <algorithm>

#include "trellis/acl/glob.hpp"

namespace opener {
namespace {

using trellis::acl::ScopeItem;
using trellis::acl::ScopeLists;
using Program = std::optional<std::string_view>;

// Which program a scope item speaks of: none said, "any program" (true),
// "the default handler only" (false) or one named program.
struct ProgramCondition {
  enum class Kind { Unstated, Any, DefaultOnly, Named } kind = Kind::Unstated;
  std::string_view name;
};

ProgramCondition programCondition(const ScopeItem& item) {
  const ScopeItem* program = item.field(kProgramField);
  if (program == nullptr || program->isNull()) return {};
  if (const bool* flag = program->boolean())
    return {*flag ? ProgramCondition::Kind::Any : ProgramCondition::Kind::DefaultOnly, {}};
  if (const std::string* name = program->text()) return {ProgramCondition::Kind::Named, *name};
  // An item with a program condition we cannot read allows no program at all.
  return {ProgramCondition::Kind::DefaultOnly, {}};
}

bool urlMatches(const ScopeItem& item, std::string_view url) {
  const ScopeItem* pattern = item.field(kUrlField);
  if (pattern == nullptr || pattern->text() == nullptr) return false;
  return trellis::acl::Glob(*pattern->text()).matches(url);
}

// An allow item without a program condition holds only for the default handler.
bool allowHolds(const ProgramCondition& condition, Program program) {
  switch (condition.kind) {
    case ProgramCondition::Kind::Unstated:
    case ProgramCondition::Kind::DefaultOnly: return !program;
    case ProgramCondition::Kind::Any: return true;
    case ProgramCondition::Kind::Named: return program && *program == condition.name;
  }
  return false;
}

// A deny item without a program condition forbids the address whatever
// program is asked for, so naming a program never slips past a deny.
bool denyHolds(const ProgramCondition& condition, Program program) {
  switch (condition.kind) {
    case ProgramCondition::Kind::Unstated:
    case ProgramCondition::Kind::Any: return true;
    case ProgramCondition::Kind::DefaultOnly: return !program;
    case ProgramCondition::Kind::Named: return program && *program == condition.name;
  }
  return false;
}

template <typename Holds>
bool anyItemMatches(std::span<const ScopeLists> scopes, std::vector<ScopeItem> ScopeLists::*list,
                    std::string_view url, Program program, Holds holds) {
  return std::ranges::any_of(scopes, [&](const ScopeLists& lists) {
    return std::ranges::any_of(lists.*list, [&](const ScopeItem& item) {
      return urlMatches(item, url) && holds(programCondition(item), program);
    });
  });
}

}  // namespace

std::vector<ScopeLists> scopesInForce(const trellis::acl::PermissionAuthority& authority,
                                      std::span<const trellis::acl::CommandGrant> grants) {
  std::vector<ScopeLists> scopes;
  const auto guard = authority.lock();
  for (const auto& grant : grants) {
    if (!grant.scopeId) continue;
    if (auto lists = authority.commandScope(*grant.scopeId)) scopes.push_back(std::move(*lists));
  }
  if (auto global = authority.globalScope(kFacilityKey)) scopes.push_back(std::move(*global));
  return scopes;
}

bool urlAllowed(std::span<const ScopeLists> scopes, std::string_view url, Program program) {
  if (anyItemMatches(scopes, &ScopeLists::deny, url, program, denyHolds)) return false;
  return anyItemMatches(scopes, &ScopeLists::allow, url, program, allowHolds);
}

}  // namespace opener

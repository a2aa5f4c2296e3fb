// The permission authority: decides, per call, which grants allow it.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trellis/acl/grants.hpp"
#include "trellis/acl/manifest.hpp"

namespace trellis::acl {

class PermissionAuthority {
 public:
  PermissionAuthority(std::map<std::string, FacilityManifest, std::less<>> manifests, GrantTable table);

  // The one lock that orders every reader. The query functions below do not
  // take it themselves: callers hold it (the bridge holds it across the
  // window-label read and checkCall).
  [[nodiscard]] std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }

  // The grants under which the call may run (copies); nothing means refused.
  std::optional<std::vector<CommandGrant>> checkCall(std::string_view command, std::string_view window,
                                                     std::string_view webview, const CallOrigin& origin) const;
  bool hasApplicationManifest() const;
  std::optional<ScopeLists> globalScope(std::string_view facilityKey) const;
  std::optional<ScopeLists> commandScope(std::uint64_t scopeId) const;

  const std::map<std::string, FacilityManifest, std::less<>>& manifests() const { return manifests_; }
  const GrantTable& table() const { return table_; }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, FacilityManifest, std::less<>> manifests_;
  GrantTable table_;
};

}  // namespace trellis::acl

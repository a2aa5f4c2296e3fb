// The bridge: decides each page call (key, caller, permission manifest) and
// hands it to a facility or to the application's command table.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "trellis/bridge/invocation.hpp"
#include "trellis/bridge/key.hpp"
#include "trellis/bridge/request.hpp"
#include "trellis/facility.hpp"
#include "trellis/url.hpp"

namespace trellis::acl {
class PermissionAuthority;
}

namespace trellis::bridge {

struct BridgeSetup {
  BridgeKey key;
  Url baseAddress;  // see baseAddress() in origin.hpp
  std::shared_ptr<acl::PermissionAuthority> authority;
  // The registered facilities, looked up by name; not owned, they outlive the bridge.
  std::vector<Facility*> facilities;
  CommandTable commands;
};

class Bridge {
 public:
  Bridge(Runtime& runtime, BridgeSetup setup);

  // Decides one call from `window` (whose one web view has `webviewLabel`).
  // Answers it through `responder`, or drops it unanswered when the key is
  // wrong. Never throws.
  void handle(Request request, std::shared_ptr<Window> window, std::string webviewLabel,
              Responder responder) noexcept;

  const BridgeKey& key() const { return setup_.key; }

 private:
  void decide(Request& request, std::shared_ptr<Window>& window, std::string& webviewLabel,
              Responder& responder);
  void dispatch(Invocation& invocation, std::string_view commandAsSent);
  Facility* findFacility(std::string_view name) const;

  Runtime& runtime_;
  BridgeSetup setup_;
  std::map<std::string, Facility*, std::less<>> facilitiesByName_;
};

}  // namespace trellis::bridge

// A facility: a named group of native commands that pages reach as
// "plugin:<name>|<command>", with optional page scripts of its own.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "trellis/bridge/invocation.hpp"
#include "trellis/page_script.hpp"

namespace trellis {

class Runtime;

class Facility {
 public:
  virtual ~Facility() = default;

  // The name pages use after "plugin:" ("window", "opener").
  virtual std::string_view name() const = 0;

  // Called once while the application is built; an error ends start-up.
  virtual std::expected<void, std::string> initialize(Runtime&) { return {}; }

  // Takes a call addressed to this facility; false when the command is unknown.
  virtual bool handle(Invocation&) { return false; }

  // Scripts this facility adds to every page.
  virtual std::vector<PageScript> pageScripts() const { return {}; }
};

}  // namespace trellis

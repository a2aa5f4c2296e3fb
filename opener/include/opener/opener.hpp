// The opener facility: hands URLs and paths to the system's default handlers.
#pragma once

#include <memory>
#include <string_view>

#include "trellis/facility.hpp"

namespace opener {

struct Options {
  // Install the link script that sends certain link clicks to open_url.
  bool openLinks = false;
};

std::unique_ptr<trellis::Facility> facility(Options options);

// The opener page script: adds the read-only `opener` member to the global page object.
std::string_view pageScript();

}  // namespace opener

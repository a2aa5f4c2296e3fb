// The opener facility itself, with the system handler it launches through.
#pragma once

#include <memory>

#include "opener/opener.hpp"
#include "system_handler.hpp"

namespace opener {

// The facility over a given system handler (the platform's own in production).
std::unique_ptr<trellis::Facility> facility(Options options, std::unique_ptr<SystemHandler> handler);

}  // namespace opener

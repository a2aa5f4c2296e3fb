// The opener's page scripts, embedded from opener/js/.
#pragma once

#include <string_view>

#include "opener/opener.hpp"

namespace opener {

// The link script: sends certain link clicks to open_url (main frame, document start).
std::string_view linkScript();

}  // namespace opener

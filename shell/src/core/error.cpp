#include "trellis/error.hpp"

#include <nlohmann/json.hpp>

namespace trellis {

// Kind("message"), the message quoted and escaped like a string literal.
std::string Error::diagnostic() const { return kind + "(" + nlohmann::json(message).dump() + ")"; }

}  // namespace trellis

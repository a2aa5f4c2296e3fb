// Faults compiled into test builds only, one per start-up failure, so each
// failure path is reachable without editing the product. In the product
// build both functions do nothing.
#pragma once

#include "trellis/builder.hpp"
#include "trellis/context.hpp"

namespace larkspan {

void addFaults(trellis::Builder& builder);
void addFaults(trellis::Context& context);

}  // namespace larkspan

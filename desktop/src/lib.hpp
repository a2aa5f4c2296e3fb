// Larkspan's start-up: `run` hands the application's pieces to Trellis and
// runs it; `inner` builds the application context on its worker thread.
#pragma once

#include "trellis/assets/asset_table.hpp"
#include "trellis/builder.hpp"
#include "trellis/context.hpp"

namespace larkspan {

// Builds the whole application context from build-time data.
trellis::Context inner(trellis::assets::TableDescription assets);

// The application builder with what Larkspan adds: the opener facility with
// its link handling, and the command table.
trellis::Builder builder();

// Starts the application; returns only through process exit.
[[noreturn]] void run();

}  // namespace larkspan

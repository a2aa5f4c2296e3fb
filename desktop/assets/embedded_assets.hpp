// The start page's asset table and the default window icon, generated at
// build time from src/ and desktop/icons/32x32.png.
#pragma once

#include "trellis/assets/table_description.hpp"
#include "trellis/context.hpp"

namespace larkspan {

// The compressed start-page files, their perfect-hash index and the
// content-hash list (one script entry: the hash source of /main.js).
trellis::assets::TableDescription embeddedAssets();

// 32 by 32 non-premultiplied RGBA pixels in read-only data.
trellis::Image defaultWindowIcon();

}  // namespace larkspan

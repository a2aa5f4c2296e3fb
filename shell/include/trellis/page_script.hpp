// A script injected into pages at the start of every document.
#pragma once

#include <string>

namespace trellis {

struct PageScript {
  std::string source;
  bool mainFrameOnly = true;
};

}  // namespace trellis

// Counts global operator new calls made by this thread while a scope is open.
#pragma once

#include <cstddef>

namespace trellis::assets::testing {

class CountAllocations {
 public:
  CountAllocations();
  ~CountAllocations();
  CountAllocations(const CountAllocations&) = delete;
  CountAllocations& operator=(const CountAllocations&) = delete;

  std::size_t count() const;
};

}  // namespace trellis::assets::testing

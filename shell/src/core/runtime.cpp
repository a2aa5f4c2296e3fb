#include "trellis/runtime.hpp"

namespace trellis {

std::uint64_t Runtime::listenWindowEvents(WindowEventListener listener) {
  const std::uint64_t id = nextListener_++;
  windowEventListeners_.emplace(id, std::move(listener));
  return id;
}

void Runtime::unlistenWindowEvents(std::uint64_t listener) { windowEventListeners_.erase(listener); }

// A listener may add or remove listeners while it runs, so the event goes
// through a copy of the list.
void Runtime::deliverWindowEvent(const Window& window, const WindowEvent& event) {
  const auto listeners = windowEventListeners_;
  for (const auto& [id, listener] : listeners) listener(window, event);
}

}  // namespace trellis

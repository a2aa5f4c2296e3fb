// The running shell as facilities see it: the context, the open windows, and
// the way out of the event loop. Everything here is used on the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "trellis/context.hpp"
#include "trellis/window.hpp"
#include "trellis/window_event.hpp"

namespace trellis {

class Runtime {
 public:
  virtual ~Runtime() = default;

  virtual const Context& context() const = 0;
  virtual std::vector<std::shared_ptr<Window>> windows() const = 0;
  virtual std::shared_ptr<Window> window(std::string_view label) const = 0;

  // Whether pages on this scheme count as local (the shell's registered
  // custom schemes); takes the scheme list's own lock.
  virtual bool isCustomScheme(std::string_view scheme) const = 0;

  // Window events reach every listener, in the order the listeners were
  // added; the answer names the listener for unlistenWindowEvents.
  std::uint64_t listenWindowEvents(WindowEventListener listener);
  void unlistenWindowEvents(std::uint64_t listener);

  // Ends the event loop; the process then exits with this status.
  virtual void exit(int code) = 0;

 protected:
  void deliverWindowEvent(const Window& window, const WindowEvent& event);

 private:
  std::map<std::uint64_t, WindowEventListener> windowEventListeners_;
  std::uint64_t nextListener_ = 1;
};

}  // namespace trellis

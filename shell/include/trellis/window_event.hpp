// Events a window reports about itself, delivered on the main thread to the
// listeners registered with the runtime.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace trellis {

class Window;

// A pointer position in device pixels, relative to the web view's top-left corner.
struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

// Files dragged from outside over a web view, when the shell takes file
// drag-and-drop over from the page. `Enter` and `Drop` carry the dragged
// files' paths; `Leave` carries neither paths nor a position.
enum class DragDropKind { Enter, Over, Drop, Leave };

struct DragDropEvent {
  DragDropKind kind = DragDropKind::Enter;
  std::vector<std::string> paths;
  PhysicalPosition position;
  bool operator==(const DragDropEvent&) const = default;
};

using WindowEvent = std::variant<DragDropEvent>;
using WindowEventListener = std::function<void(const Window&, const WindowEvent&)>;

}  // namespace trellis

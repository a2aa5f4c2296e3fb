// The desktop's side of the opener: launching default handlers and named
// programs, and showing items in the file manager. One implementation per
// platform (system_handler_gio.cpp on Linux); nothing here names a platform type.
// Addresses and paths are handed over as single arguments or through the
// platform's API, never through a shell.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace opener {

// Success, or the text the page's promise is rejected with.
using Outcome = std::expected<void, std::string>;

class SystemHandler {
 public:
  virtual ~SystemHandler() = default;

  // Opens `url` with the handler of its scheme, or with `program` (an
  // application id or a program name) when one is given.
  virtual Outcome openUrl(std::string_view url, std::optional<std::string_view> program) = 0;

  // Opens the file or folder at `path` with the handler of its type, or with `program`.
  virtual Outcome openPath(std::string_view path, std::optional<std::string_view> program) = 0;

  // Shows the items in the file manager. `done` runs exactly once: at once
  // for an item that does not exist, otherwise from the main loop.
  virtual void revealItems(std::vector<std::string> paths, std::function<void(Outcome)> done) = 0;
};

std::unique_ptr<SystemHandler> makeSystemHandler();

}  // namespace opener

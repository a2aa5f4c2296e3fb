// A window with its web view, as the platform-independent parts of the shell
// (facilities, the bridge, the menu) see it. The backend implements it.
#pragma once

#include <mutex>
#include <string>

#include "trellis/settings.hpp"

namespace trellis {

// Standard actions on the focused web content.
enum class EditAction { Undo, Redo, Cut, Copy, Paste, SelectAll };

class Window {
 public:
  explicit Window(std::string label) : label_(std::move(label)) {}
  virtual ~Window() = default;

  // The window's lock guards its label; the bridge holds it while it reads it.
  [[nodiscard]] std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }
  // Callers hold lock().
  const std::string& labelLocked() const { return label_; }
  std::string label() const {
    auto guard = lock();
    return label_;
  }

  virtual std::string title() const = 0;
  virtual void setTitle(const std::string& title) = 0;
  // The address the web view shows now.
  virtual std::string currentUrl() const = 0;

  virtual void close() = 0;
  virtual void minimize() = 0;
  virtual void toggleMaximize() = 0;
  virtual void toggleFullscreen() = 0;
  virtual bool isFullscreen() const = 0;
  virtual void edit(EditAction action) = 0;

 private:
  mutable std::mutex mutex_;
  std::string label_;
};

}  // namespace trellis

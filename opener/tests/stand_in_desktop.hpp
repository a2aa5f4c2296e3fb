// A stand-in desktop for the opener's tests, built in a temporary folder:
// default handlers registered through XDG (a .desktop file plus
// mimeapps.list) whose program records every argument it receives, an
// executable on PATH that does the same, and a private session bus.
// Call StandInDesktop::install() in main(), before anything touches GLib:
// GLib reads the XDG folders once.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace opener::testing {

using namespace std::chrono_literals;

class StandInDesktop {
 public:
  static StandInDesktop& install();
  static StandInDesktop& get();
  // Stops the bus and removes the folder.
  static void uninstall();

  const std::string& root() const { return root_; }
  // A folder for a test's own files.
  std::string makeFolder(const std::string& name) const;
  std::string writeFile(const std::string& folder, const std::string& name, const std::string& contents = "x") const;

  // The arguments of each launch so far, oldest first, and clearing them.
  std::vector<std::vector<std::string>> launches() const;
  void clearLaunches() const;
  // Waits (running the default GLib main context) until `count` launches are recorded.
  bool waitForLaunches(std::size_t count, std::chrono::milliseconds timeout = 10s) const;

  const std::string& busAddress() const { return busAddress_; }

  // The tag the default handler's Exec line passes first, and the one of the
  // other application ("larkspan-other").
  static constexpr const char* kDefaultTag = "default";
  static constexpr const char* kOtherTag = "other";
  static constexpr const char* kOtherAppId = "larkspan-other";
  // An executable on PATH that records its arguments without a tag.
  static constexpr const char* kRecorderProgram = "larkspan-recorder";

  ~StandInDesktop();

 private:
  StandInDesktop();
  void startBus();

  std::string root_;
  std::string busAddress_;
  int busPid_ = 0;
};

}  // namespace opener::testing

// Shared pieces of Larkspan's in-process GUI tests: the real application
// context with test windows, the HTTPS server of remote test pages, child
// processes (X tools) run while the event loop turns, window screenshots, and
// the page-side snippets that report how a bridge call ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness.hpp"
#include "lib.hpp"
#include "trellis/builder.hpp"
#include "trellis/context.hpp"

namespace larkspan::guitest {

using namespace std::chrono_literals;
using trellis::testing::Harness;

inline constexpr std::string_view kStartPage = "trellis://localhost/";

// A window record whose title is unique to this test process, so X tools can
// find the window even when several test processes share one display.
trellis::WindowSettings testWindow(std::string label, std::string address);
std::string uniqueTitle(std::string_view label);

// Larkspan's real context (settings, manifest, assets, page scripts) with the
// window list replaced.
trellis::Context larkspanContext(std::vector<trellis::WindowSettings> windows);

// A child process with its standard output on a pipe. The destructor ends it
// (by its own process id) if it still runs.
class ChildProcess {
 public:
  static std::expected<ChildProcess, std::string> start(const std::vector<std::string>& argv);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();

  // The next line of output (without its line end), waiting at most `timeout`.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout);
  // Collects what is available without blocking; true once the process has ended.
  bool poll();
  std::optional<int> exitStatus() const { return status_; }
  const std::string& output() const { return output_; }

 private:
  ChildProcess(pid_t pid, int out) : pid_(pid), out_(out) {}
  void drain();

  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
  std::optional<int> status_;
};

struct ToolResult {
  int status = -1;
  std::string output;
};
// Runs a command to its end while the harness's event loop keeps turning.
std::expected<ToolResult, std::string> runTool(Harness& harness, const std::vector<std::string>& argv,
                                               std::chrono::milliseconds timeout = 15s);

// Runs a tool that must succeed: when it cannot run or ends with another
// status than 0 the current test fails. Its output, or nothing.
std::string toolOutput(Harness& harness, const std::vector<std::string>& argv);

// tools/testpages/server.py on a free port with a certificate made for this run.
class TestPageServer {
 public:
  TestPageServer();
  ~TestPageServer();

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // "https://localhost:<port>"
  std::string origin() const;
  std::string url(std::string_view path) const { return origin() + std::string(path); }
  // Larkspan's builder, trusting this server's certificate for localhost.
  trellis::Builder builder() const;

 private:
  std::filesystem::path certDir_;
  std::optional<ChildProcess> process_;
  int port_ = 0;
  std::string certificatePem_;
  std::string error_;
};

// How a promise ended, as a page saw it.
struct Outcome {
  std::string kind;  // "resolved" or "rejected"
  nlohmann::json value;
  bool operator==(const Outcome&) const = default;
};
Outcome resolved(nlohmann::json value);
Outcome rejected(std::string text);
void PrintTo(const Outcome& outcome, std::ostream* os);

// Calls window.__TRELLIS__.core.invoke(<commandJs>, <argsJs>) in the window's
// main frame; both are JavaScript expressions (argsJs empty: no arguments).
std::expected<Outcome, std::string> invokeFromPage(Harness& harness, std::string_view label,
                                                   std::string_view commandJs, std::string_view argsJs,
                                                   std::chrono::milliseconds timeout = 15s);
// A JavaScript string literal for `text`.
std::string jsString(std::string_view text);

// A window's pixels as the X server has them.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
void PrintTo(const Rgb& colour, std::ostream* os);
Rgb rgb(std::uint32_t hex);
bool near(Rgb a, Rgb b, int tolerance);

class Screenshot {
 public:
  static std::expected<Screenshot, std::string> parsePpm(std::string_view bytes);
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const;
  // Whether any pixel in the rectangle is within `tolerance` of `colour`.
  bool contains(int x, int y, int w, int h, Rgb colour, int tolerance) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> rgb_;
};

// The X window id of the window with this exact title (xdotool).
std::expected<std::string, std::string> xWindowId(Harness& harness, std::string_view title);
// A screenshot of the window with this title (ImageMagick's import).
std::expected<Screenshot, std::string> captureWindow(Harness& harness, std::string_view title);

}  // namespace larkspan::guitest

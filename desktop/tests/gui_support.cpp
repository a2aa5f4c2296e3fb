/*
 * Runs GUI tests against the real application context inside a test harness. Windows get titles
 * unique to this process so that X tools can find them. Child processes are spawned with stdout on
 * a nonblocking pipe and polled from inside the harness event loop, and their output is parsed
 * into window ids and screenshots. Call ChildProcess::start first; poll or readLine then collect
 * output and the exit status, and the destructor terminates and reaps a child that still runs.
 * TestPageServer builds on ChildProcess, and invokeFromPage turns how a page's promise settled
 * into an Outcome that tests compare with resolved or rejected.
 */
#include "gui_support.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>

#include "embedded_assets.hpp"
#include "lib.hpp"

// Handed to posix_spawnp so every child inherits this process's environment unchanged.
extern char** environ;

namespace larkspan::guitest {
namespace {

constexpr const char* kPython = "/usr/bin/python3";
// The server's first output line starts with this prefix and is followed by the decimal port it
// chose.
constexpr std::string_view kReadyPrefix = "ready ";

std::filesystem::path testPagesServer() {
  return std::filesystem::path(LARKSPAN_SOURCE_DIR) / "tools" / "testpages" / "server.py";
}

// Yields an empty string when the file cannot be opened, because nothing is extracted from the
// unopened buffer; the server constructor treats empty as failure.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<std::filesystem::path> makeTempDir() {
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a mutable string, and it
  // then holds the created path.
  std::string pattern = (std::filesystem::temp_directory_path() / "larkspan-gui-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return std::filesystem::path(pattern);
}

// Reads one decimal number of a PPM header, skipping white space and comments.
std::optional<int> ppmNumber(std::string_view bytes, std::size_t& at) {
  // Example: after "P6" in "P6\n# note\n4 2\n255\n", the newline, the comment line and the next
  // newline are skipped, so parsing starts at '4'.
  while (at < bytes.size()) {
    if (bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
    } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
      ++at;
    } else {
      break;
    }
  }
  int value = 0;
  // from_chars accepts no leading sign or space, so an empty rest or a non-digit gives nullopt.
  const auto [end, error] = std::from_chars(bytes.data() + at, bytes.data() + bytes.size(), value);
  if (error != std::errc()) return std::nullopt;
  // Leaves `at` just past the digits so the next call continues from there.
  at = static_cast<std::size_t>(end - bytes.data());
  return value;
}

}  // namespace

std::string uniqueTitle(std::string_view label) {
  // Example: process 4242 and label "main" give "Larkspan GUI test 4242 main".
  return "Larkspan GUI test " + std::to_string(getpid()) + " " + std::string(label);
}

trellis::WindowSettings testWindow(std::string label, std::string address) {
  trellis::WindowSettings window = trellis::testing::testWindow(std::move(label), std::move(address));
  // Set after the base record is built, so the title follows the label that record ended up with.
  window.title = uniqueTitle(window.label);
  return window;
}

trellis::Context larkspanContext(std::vector<trellis::WindowSettings> windows) {
  trellis::Context context = larkspan::inner(larkspan::embeddedAssets());
  context.settings.app.windows = std::move(windows);
  return context;
}

// --- ChildProcess -------------------------------------------------------------

std::expected<ChildProcess, std::string> ChildProcess::start(const std::vector<std::string>& argv) {
  int pipeEnds[2];
  // O_CLOEXEC keeps both ends out of the child except the write end, which the dup2 action
  // installs as its stdout.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return std::unexpected(std::string("pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only stdout is redirected; the child's stderr stays shared with the test process.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  std::vector<char*> args;
  // The spawn API takes char pointers; argv's strings outlive the call, so pointing into them is
  // enough.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp searches PATH for args[0] and returns an error number instead of setting errno,
  // hence strerror(failed) below.
  const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write end so that, once the child exits, reads see end of file instead of
  // waiting on a writer that never closes.
  close(pipeEnds[1]);
  if (failed != 0) {
    close(pipeEnds[0]);
    return std::unexpected("cannot start " + argv[0] + ": " + std::strerror(failed));
  }
  // Nonblocking, so drain stops as soon as the pipe is empty instead of stalling the event loop.
  fcntl(pipeEnds[0], F_SETFL, fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
  return ChildProcess(pid, pipeEnds[0]);
}

// The moved-from object is left with pid and descriptor at -1, so its destructor neither kills nor
// closes anything.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      out_(std::exchange(other.out_, -1)),
      output_(std::move(other.output_)),
      status_(other.status_) {}

ChildProcess::~ChildProcess() {
  // A child whose status is known has already been reaped by waitpid; only one still running is
  // sent SIGTERM and waited for.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (out_ >= 0) close(out_);
}

void ChildProcess::drain() {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(out_, buffer, sizeof buffer);
    // Zero means end of file; -1 means the pipe is empty for now (or failed); both end this round.
    if (got <= 0) return;
    output_.append(buffer, static_cast<std::size_t>(got));
  }
}

bool ChildProcess::poll() {
  // Draining both before and after waitpid captures output the child wrote just before it exited.
  drain();
  if (status_) return true;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs, leaving status_ empty.
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    drain();
    // Example: exit(3) gives 3, and death by SIGTERM (15) gives 143.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return status_.has_value();
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    drain();
    // Only the first complete line is taken; anything after it stays in output_ for the next call.
    if (const auto end = output_.find('\n'); end != std::string::npos) {
      std::string line = output_.substr(0, end);
      output_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Gives up at the deadline, or once the child has ended.
    if (left <= 0ms || poll()) return std::nullopt;
    pollfd waiting{out_, POLLIN, 0};
    ::poll(&waiting, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 100)));
  }
}

std::expected<ToolResult, std::string> runTool(Harness& harness, const std::vector<std::string>& argv,
                                               std::chrono::milliseconds timeout) {
  auto child = ChildProcess::start(argv);
  if (!child) return std::unexpected(child.error());
  // On timeout the child is dropped here, and its destructor terminates and reaps it.
  if (!harness.runUntil([&] { return child->poll(); }, timeout)) return std::unexpected(argv[0] + " timed out");
  // exitStatus has a value here because the loop only stopped once poll returned true.
  return ToolResult{*child->exitStatus(), child->output()};
}

std::string toolOutput(Harness& harness, const std::vector<std::string>& argv) {
  auto result = runTool(harness, argv);
  // EXPECT rather than ASSERT: the test is marked failed but goes on, and the caller receives an
  // empty string.
  EXPECT_TRUE(result.has_value()) << result.error();
  if (!result) return {};
  EXPECT_EQ(result->status, 0) << argv[0] << " " << (argv.size() > 1 ? argv[1] : "") << ": " << result->output;
  return result->output;
}

// --- TestPageServer -------------------------------------------------------------

TestPageServer::TestPageServer() {
  auto dir = makeTempDir();
  if (!dir) {
    error_ = "cannot make a temporary folder";
    return;
  }
  certDir_ = *dir;
  // Port 0 leaves the choice of port to the server; it reports the port in its ready line and
  // writes cert.pem into the folder.
  auto child = ChildProcess::start({kPython, testPagesServer().string(), "--port", "0", "--cert-dir", certDir_.string(),
                                    "--parent-pid", std::to_string(getpid())});
  if (!child) {
    error_ = child.error();
    return;
  }
  process_.emplace(std::move(*child));
  const auto line = process_->readLine(20s);
  if (!line || !line->starts_with(kReadyPrefix)) {
    error_ = "the test page server did not report ready";
    return;
  }
  // atoi yields 0 for text that is not a number, which the port check below turns into an error.
  port_ = std::atoi(line->c_str() + kReadyPrefix.size());
  certificatePem_ = readFile(certDir_ / "cert.pem");
  if (port_ <= 0 || certificatePem_.empty()) error_ = "the test page server gave no port or certificate";
}

TestPageServer::~TestPageServer() {
  // The server is stopped first so that its folder is no longer in use when it is removed.
  process_.reset();
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!certDir_.empty()) std::filesystem::remove_all(certDir_, ignored);
}

std::string TestPageServer::origin() const { return "https://localhost:" + std::to_string(port_); }

trellis::Builder TestPageServer::builder() const {
  trellis::Builder builder = larkspan::builder();
  // Only localhost is made to trust this PEM; the rest of the builder is the application's own.
  builder.trustCertificate({"localhost", certificatePem_});
  return builder;
}

// --- page-side outcomes ------------------------------------------------------------

Outcome resolved(nlohmann::json value) { return {"resolved", std::move(value)}; }
// Outcome's defaulted == compares kind and JSON value, so these build the expected side of
// EXPECT_EQ.
Outcome rejected(std::string text) { return {"rejected", std::move(text)}; }

// Lets googletest print an Outcome in failure messages, e.g. `rejected "denied"`.
void PrintTo(const Outcome& outcome, std::ostream* os) { *os << outcome.kind << " " << outcome.value.dump(); }

// Serialising as JSON gives a valid JavaScript string literal: a"b becomes "a\"b".
std::string jsString(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

std::expected<Outcome, std::string> invokeFromPage(Harness& harness, std::string_view label,
                                                   std::string_view commandJs, std::string_view argsJs,
                                                   std::chrono::milliseconds timeout) {
  // Example: commandJs 'ping' and argsJs {a: 1} give window.__TRELLIS__.core.invoke('ping', {a:
  // 1}).
  std::string call = "window.__TRELLIS__.core.invoke(" + std::string(commandJs);
  if (!argsJs.empty()) call += ", " + std::string(argsJs);
  call += ")";
  // Both settlement paths become a {kind, value} object, so a rejection reaches the test as data
  // instead of failing the call.
  const std::string body = "return await " + call +
                           ".then((value) => ({kind: 'resolved', value}),"
                           " (value) => ({kind: 'rejected', value}));";
  auto answer = harness.call(label, body, timeout);
  if (!answer) return std::unexpected(answer.error());
  if (!answer->is_object() || !answer->contains("kind")) return std::unexpected("unexpected answer " + answer->dump());
  // A reply without a "value" key yields JSON null.
  return Outcome{(*answer)["kind"].get<std::string>(), answer->value("value", nlohmann::json())};
}

// --- screenshots ----------------------------------------------------------------------

Rgb rgb(std::uint32_t hex) {
  // Example: 0x336699 gives r 0x33, g 0x66, b 0x99; the casts keep the low byte of each shift.
  return {static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8), static_cast<std::uint8_t>(hex)};
}

bool near(Rgb a, Rgb b, int tolerance) {
  // The 8-bit channels are promoted to int before subtracting, so differences stay signed.
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

void PrintTo(const Rgb& colour, std::ostream* os) {
  static constexpr char kDigits[] = "0123456789abcdef";
  *os << '#';
  // Example: {255, 0, 16} prints as #ff0010.
  for (std::uint8_t part : {colour.r, colour.g, colour.b}) *os << kDigits[part >> 4] << kDigits[part & 15];
}

std::expected<Screenshot, std::string> Screenshot::parsePpm(std::string_view bytes) {
  // Only the binary P6 form is read; the ASCII P3 form is refused.
  if (!bytes.starts_with("P6")) return std::unexpected(std::string("not a binary PPM image"));
  std::size_t at = 2;
  const auto width = ppmNumber(bytes, at);
  const auto height = ppmNumber(bytes, at);
  const auto maxValue = ppmNumber(bytes, at);
  // Only 8-bit (255) and 16-bit (65535) maxima are accepted, with positive sizes.
  if (!width || !height || !maxValue || (*maxValue != 255 && *maxValue != 65535) || *width <= 0 || *height <= 0) {
    return std::unexpected(std::string("unsupported PPM header"));
  }
  ++at;  // the single white-space byte before the pixels
  // 16-bit samples are big-endian; their high byte is the 8-bit value.
  const std::size_t sampleBytes = *maxValue == 255 ? 1 : 2;
  // Example: a 4×2 image has 24 samples, so 24 pixel bytes at 8 bits and 48 at 16 bits must follow
  // the header.
  const std::size_t samples = static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height) * 3;
  if (bytes.size() < at + samples * sampleBytes) return std::unexpected(std::string("truncated PPM image"));
  Screenshot shot;
  shot.width_ = *width;
  shot.height_ = *height;
  shot.rgb_.resize(samples);
  // At 16 bits, the stride of 2 picks each sample's first, high byte.
  for (std::size_t i = 0; i < samples; ++i) shot.rgb_[i] = static_cast<std::uint8_t>(bytes[at + i * sampleBytes]);
  return shot;
}

Rgb Screenshot::at(int x, int y) const {
  // No range check: callers must keep 0 ≤ x < width and 0 ≤ y < height.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3;
  return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
}

bool Screenshot::contains(int x, int y, int w, int h, Rgb colour, int tolerance) const {
  // The rectangle is clipped to the image. Example: x = -5, w = 10 checks columns 0 to 4, and a
  // rectangle wholly outside checks nothing and returns false.
  for (int row = std::max(y, 0); row < std::min(y + h, height_); ++row) {
    for (int column = std::max(x, 0); column < std::min(x + w, width_); ++column) {
      if (near(at(column, row), colour, tolerance)) return true;
    }
  }
  return false;
}

std::expected<std::string, std::string> xWindowId(Harness& harness, std::string_view title) {
  // Anchoring the pattern at both ends keeps a title from matching windows whose names merely
  // contain it.
  auto found = runTool(harness, {"xdotool", "search", "--name", "^" + std::string(title) + "$"});
  if (!found) return std::unexpected(found.error());
  std::istringstream ids(found->output);
  std::string id;
  // xdotool ends with a non-zero status when no window matches; with several matches, the first id
  // printed is taken.
  if (found->status != 0 || !(ids >> id)) return std::unexpected("no X window titled " + std::string(title));
  return id;
}

std::expected<Screenshot, std::string> captureWindow(Harness& harness, std::string_view title) {
  auto id = xWindowId(harness, title);
  if (!id) return std::unexpected(id.error());
  // -depth 8 with ppm:- writes an 8-bit PPM to stdout, which parsePpm reads.
  auto image = runTool(harness, {"import", "-window", *id, "-depth", "8", "ppm:-"});
  if (!image) return std::unexpected(image.error());
  if (image->status != 0) return std::unexpected("import failed with status " + std::to_string(image->status));
  return Screenshot::parsePpm(image->output);
}

}  // namespace larkspan::guitest

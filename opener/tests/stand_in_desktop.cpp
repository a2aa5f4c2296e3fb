/*
 * Builds, once per process, a throwaway XDG desktop in a temporary folder under /tmp and points
 * the environment at it. The constructor writes a recording shell script, a symlink to it on PATH,
 * two desktop entries, and a mimeapps.list that makes the first entry the default for six MIME
 * types. It then sets the XDG, accessibility and PATH variables and starts a private dbus-daemon.
 * Every launch leaves a NUL-separated record in calls/, which launches() reads back in
 * modification-time order for tests to clear, await and compare. install and get create the single
 * instance on first use, and uninstall stops the bus and deletes the folder.
 */
#include "stand_in_desktop.hpp"

#include <glib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace opener::testing {
namespace fs = std::filesystem;

namespace {

// The one instance, created by install and deleted by uninstall.
StandInDesktop* instance = nullptr;

// Both desktop entries list these types, and mimeapps.list makes the default entry their handler,
// so addresses with these schemes, folders and text files all reach the recorder.
constexpr const char* kHandlerMimeTypes[] = {
    "x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto", "x-scheme-handler/tel",
    "inode/directory",       "text/plain",
};

// Missing parent folders are created first; the stream state is checked after the write, so a
// failure either to open or to write throws.
void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void makeExecutable(const fs::path& path) {
  // Mode 0755: read, write and execute for the owner, read and execute for group and others.
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

// Each launch writes one file: the argument count, then every argument, each
// ended by NUL, so that newlines and quotes survive as they came.
std::string recorderScript(const fs::path& calls) {
  // Writes the record to "$file.part" and renames it to ".done" only when complete, so launches()
  // never reads half a record. It then removes the extensionless mktemp placeholder. The count
  // comes first so that readRecord can check it.
  return "#!/bin/sh\n"
         "file=$(mktemp '" + calls.string() + "/call.XXXXXXXX')\n"
         "{ printf '%s\\0' \"$#\"; for argument in \"$@\"; do printf '%s\\0' \"$argument\"; done; } > \"$file.part\"\n"
         "mv \"$file.part\" \"$file.done\"\n"
         "rm -f \"$file\"\n";
}

std::string desktopFile(const std::string& name, const fs::path& script, const std::string& tag) {
  std::string mimeTypes;
  for (const char* type : kHandlerMimeTypes) mimeTypes += std::string(type) + ";";
  // Exec runs the script with the tag and then %u, the XDG field code for one URL, so after the
  // tag the handler receives the single address.
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + script.string() + " " + tag +
         " %u\nMimeType=" + mimeTypes + "\nNoDisplay=true\n";
}

std::string mimeAppsList() {
  std::string text = "[Default Applications]\n";
  // Every type maps to the default entry, so the other entry runs only when it is named.
  for (const char* type : kHandlerMimeTypes) text += std::string(type) + "=larkspan-stand-in.desktop\n";
  return text;
}

std::vector<std::string> readRecord(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string data = buffer.str();
  std::vector<std::string> fields;
  std::size_t at = 0;
  // Splits on NUL. Since every field ends in NUL, "2\0a\0b\0" gives {"2","a","b"} and the loop
  // stops at the end; a trailing piece without NUL is still taken.
  while (at < data.size()) {
    const std::size_t end = data.find('\0', at);
    fields.push_back(data.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (fields.empty()) return {};
  const std::string count = fields.front();
  fields.erase(fields.begin());
  // For the example above, the count "2" matches the two fields left. A mismatch throws, which
  // fails the calling test.
  if (count != std::to_string(fields.size())) throw std::runtime_error("garbled launch record " + path.string());
  return fields;
}

}  // namespace

StandInDesktop& StandInDesktop::install() {
  if (instance == nullptr) instance = new StandInDesktop();
  return *instance;
}

// Goes through install, so the first caller of either builds the desktop.
StandInDesktop& StandInDesktop::get() { return install(); }

void StandInDesktop::uninstall() {
  delete instance;
  instance = nullptr;
}

StandInDesktop::StandInDesktop() {
  char pattern[] = "/tmp/opener-XXXXXX";
  // mkdtemp replaces the six X's in place, so pattern then holds the created folder's path.
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  const fs::path root(root_);
  const fs::path script = root / "bin" / "record.sh";
  writeText(script, recorderScript(root / "calls"));
  makeExecutable(script);
  fs::create_directories(root / "calls");
  // The symlink named kRecorderProgram lets the same script be run by name from PATH.
  fs::create_symlink(script, root / "bin" / kRecorderProgram);

  writeText(root / "data" / "applications" / "larkspan-stand-in.desktop",
            desktopFile("Larkspan stand-in handler", script, kDefaultTag));
  writeText(root / "data" / "applications" / (std::string(kOtherAppId) + ".desktop"),
            desktopFile("Larkspan other handler", script, kOtherTag));
  writeText(root / "config" / "mimeapps.list", mimeAppsList());

  // Overwrite is 1, so values inherited from the user's session are replaced and GLib reads only
  // this folder.
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  // Without XDG_CURRENT_DESKTOP, desktop-specific mimeapps lists named after it are not consulted.
  unsetenv("XDG_CURRENT_DESKTOP");
  // No accessibility bus: it would be activated on the private bus and outlive it.
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("GTK_A11Y", "none", 1);
  const char* path = getenv("PATH");
  // The bin folder comes first so that kRecorderProgram is found there; if PATH is unset,
  // /usr/bin:/bin keeps system programs reachable.
  setenv("PATH", ((root / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  startBus();
}

void StandInDesktop::startBus() {
  const fs::path root(root_);
  fs::create_directories(root / "bus");
  // The standard session configuration, listening in the test's own folder;
  // its service folders hold no file manager.
  const std::string address = "--address=unix:dir=" + (root / "bus").string();
  // --fork puts the daemon in the background so that g_spawn_sync returns. --print-address=1 and
  // --print-pid=1 write the address, then the PID, one per line on stdout, which the getline calls
  // below read in that order.
  const char* argv[] = {"dbus-daemon", "--session", address.c_str(), "--nopidfile", "--fork",
                        "--print-address=1", "--print-pid=1", nullptr};
  char* out = nullptr;
  GError* error = nullptr;
  int status = 0;
  // The exit status is not inspected; an empty address or PID line is what raises the error below.
  if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, nullptr,
                    &status, &error)) {
    const std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start dbus-daemon: " + message);
  }
  std::istringstream lines(out ? out : "");
  g_free(out);
  std::getline(lines, busAddress_);
  std::string pid;
  std::getline(lines, pid);
  if (busAddress_.empty() || pid.empty()) throw std::runtime_error("dbus-daemon printed no address");
  // stoi throws if the line is not a number.
  busPid_ = std::stoi(pid);
  // Set once the bus is up, so later GLib and GIO clients in this process connect to the private
  // bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.c_str(), 1);
}

StandInDesktop::~StandInDesktop() {
  // The daemon forked away from this process, so it is stopped by PID and not waited for.
  if (busPid_ > 0) kill(busPid_, SIGTERM);
  std::error_code ignored;
  // The error_code overload is used so that removal failures are ignored and the destructor does
  // not throw.
  fs::remove_all(root_, ignored);
}

std::string StandInDesktop::makeFolder(const std::string& name) const {
  // Every test folder lives under root/files, which the expected URIs in the reveal tests rely on.
  const fs::path folder = fs::path(root_) / "files" / name;
  fs::create_directories(folder);
  return folder.string();
}

std::string StandInDesktop::writeFile(const std::string& folder, const std::string& name,
                                      const std::string& contents) const {
  const fs::path file = fs::path(folder) / name;
  writeText(file, contents);
  return file.string();
}

std::vector<std::vector<std::string>> StandInDesktop::launches() const {
  std::vector<std::pair<fs::file_time_type, fs::path>> done;
  for (const auto& entry : fs::directory_iterator(fs::path(root_) / "calls"))
    if (entry.path().extension() == ".done") done.emplace_back(entry.last_write_time(), entry.path());
  // The pairs sort by modification time, and by path when times are equal, which gives
  // oldest-first order to the resolution of the file clock.
  std::ranges::sort(done);
  std::vector<std::vector<std::string>> result;
  for (const auto& [time, path] : done) result.push_back(readRecord(path));
  return result;
}

void StandInDesktop::clearLaunches() const {
  // Removes every entry, including unfinished ".part" files and mktemp placeholders.
  for (const auto& entry : fs::directory_iterator(fs::path(root_) / "calls")) fs::remove(entry.path());
}

bool StandInDesktop::waitForLaunches(std::size_t count, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (launches().size() >= count) return true;
    // Drains every pending event of the default context before each 10 ms sleep, so callbacks that
    // lead to a launch get to run.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(10000);
  }
  // A last check after the deadline, so a launch that finished just at the timeout still counts.
  return launches().size() >= count;
}

}  // namespace opener::testing

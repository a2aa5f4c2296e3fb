// The Linux system handler, on GIO: default handlers from the shared MIME and
// URL-scheme associations (mimeapps.list), named programs as desktop
// application ids or executables on PATH, and the file manager through
// org.freedesktop.FileManager1 on the session bus.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <memory>

#include "failure_texts.hpp"
#include "gtk/gobject.hpp"
#include "system_handler.hpp"

namespace opener {
namespace {

using trellis::gtk::Ref;
using GText = trellis::gtk::GCharPtr;
using ErrorPtr = trellis::gtk::GErrorPtr;

constexpr const char* kFileManagerName = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
constexpr const char* kFileManagerInterface = "org.freedesktop.FileManager1";
constexpr const char* kShowItems = "ShowItems";
constexpr int kFileManagerTimeoutMs = 5000;
constexpr std::string_view kDesktopSuffix = ".desktop";
constexpr std::string_view kNotAUrl = "not an absolute URL";

std::string messageOf(const ErrorPtr& error) { return error ? error->message : "unknown error"; }

// A desktop application id ("org.gnome.Epiphany" or "firefox.desktop").
Ref<GAppInfo> findApplication(std::string_view program) {
  std::string id(program);
  if (auto* info = g_desktop_app_info_new(id.c_str())) return Ref<GAppInfo>(G_APP_INFO(info));
  if (!id.ends_with(kDesktopSuffix)) {
    id += kDesktopSuffix;
    if (auto* info = g_desktop_app_info_new(id.c_str())) return Ref<GAppInfo>(G_APP_INFO(info));
  }
  return nullptr;
}

// Runs `executable` with `argument` as its one argument, without a shell.
Outcome spawnDirectly(const char* executable, const std::string& argument) {
  const char* argv[] = {executable, argument.c_str(), nullptr};
  GError* raw = nullptr;
  const bool started = g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                                     nullptr, &raw);
  ErrorPtr error(raw);
  if (!started) return std::unexpected(messageOf(error));
  return {};
}

// Launches `program` on one URI or one file. A desktop application id wins
// over an executable of the same name on PATH.
Outcome launchWithProgram(std::string_view program, const std::string& uri, GFile* file) {
  GError* raw = nullptr;
  if (auto app = findApplication(program)) {
    bool launched = false;
    if (file != nullptr) {
      GList files{file, nullptr, nullptr};
      launched = g_app_info_launch(app.get(), &files, nullptr, &raw);
    } else {
      GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
      launched = g_app_info_launch_uris(app.get(), &uris, nullptr, &raw);
    }
    ErrorPtr error(raw);
    if (!launched) return std::unexpected(messageOf(error));
    return {};
  }
  const GText executable(g_find_program_in_path(std::string(program).c_str()));
  if (!executable) return std::unexpected(texts::noSuchProgram(program));
  if (file == nullptr) return spawnDirectly(executable.get(), uri);
  const GText path(g_file_get_path(file));
  return spawnDirectly(executable.get(), path.get());
}

Outcome launchDefault(const char* uri) {
  GError* raw = nullptr;
  const bool launched = g_app_info_launch_default_for_uri(uri, nullptr, &raw);
  ErrorPtr error(raw);
  if (!launched) return std::unexpected(messageOf(error));
  return {};
}

// One reveal in flight: the items, their URIs and the page's answer.
struct Reveal {
  std::vector<Ref<GFile>> files;
  std::vector<std::string> paths;
  std::function<void(Outcome)> done;
};

// When no file manager answers, opens each item's folder with its default handler.
void revealByOpeningFolders(std::unique_ptr<Reveal> reveal) {
  std::vector<std::string> opened;
  for (std::size_t i = 0; i < reveal->files.size(); ++i) {
    const Ref<GFile> parent(g_file_get_parent(reveal->files[i].get()));
    const GText folderUri(g_file_get_uri(parent ? parent.get() : reveal->files[i].get()));
    if (std::ranges::find(opened, folderUri.get()) != opened.end()) continue;
    opened.emplace_back(folderUri.get());
    if (auto launched = launchDefault(folderUri.get()); !launched) {
      reveal->done(std::unexpected(texts::cannotReveal(reveal->paths[i], launched.error())));
      return;
    }
  }
  reveal->done({});
}

void onItemsShown(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* raw = nullptr;
  trellis::gtk::GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
  ErrorPtr error(raw);
  if (!reply) return revealByOpeningFolders(std::move(reveal));
  reveal->done({});
}

void onSessionBus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* raw = nullptr;
  const Ref<GDBusConnection> bus(g_bus_get_finish(result, &raw));
  ErrorPtr error(raw);
  if (!bus) return revealByOpeningFolders(std::move(reveal));

  std::vector<GText> uris;
  std::vector<const char*> uriList;
  for (const auto& file : reveal->files) uriList.push_back(uris.emplace_back(g_file_get_uri(file.get())).get());
  uriList.push_back(nullptr);
  // The empty text is the start-up notification id: there is none.
  GVariant* arguments = g_variant_new("(^ass)", uriList.data(), "");
  g_dbus_connection_call(bus.get(), kFileManagerName, kFileManagerPath, kFileManagerInterface, kShowItems, arguments,
                         nullptr, G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr, onItemsShown,
                         reveal.release());
}

class GioSystemHandler final : public SystemHandler {
 public:
  Outcome openUrl(std::string_view url, std::optional<std::string_view> program) override {
    const std::string uri(url);
    // A text without a scheme could be read as a file name or an option.
    if (const GText scheme(g_uri_parse_scheme(uri.c_str())); !scheme)
      return std::unexpected(texts::cannotOpenUrl(url, kNotAUrl));
    const Outcome launched = program ? launchWithProgram(*program, uri, nullptr) : launchDefault(uri.c_str());
    if (!launched) return std::unexpected(texts::cannotOpenUrl(url, launched.error()));
    return {};
  }

  Outcome openPath(std::string_view path, std::optional<std::string_view> program) override {
    const Ref<GFile> file(g_file_new_for_path(std::string(path).c_str()));
    const GText uri(g_file_get_uri(file.get()));
    const Outcome launched = program ? launchWithProgram(*program, uri.get(), file.get()) : launchDefault(uri.get());
    if (!launched) return std::unexpected(texts::cannotOpenPath(path, launched.error()));
    return {};
  }

  void revealItems(std::vector<std::string> paths, std::function<void(Outcome)> done) override {
    auto reveal = std::make_unique<Reveal>();
    for (const std::string& path : paths) {
      Ref<GFile> file(g_file_new_for_path(path.c_str()));
      if (!g_file_query_exists(file.get(), nullptr)) return done(std::unexpected(texts::cannotReveal(path, texts::kNoSuchItem)));
      reveal->files.push_back(std::move(file));
    }
    reveal->paths = std::move(paths);
    reveal->done = std::move(done);
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, onSessionBus, reveal.release());
  }
};

}  // namespace

std::unique_ptr<SystemHandler> makeSystemHandler() { return std::make_unique<GioSystemHandler>(); }

}  // namespace opener

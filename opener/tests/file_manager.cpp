/*
 * Serves the org.freedesktop.FileManager1 interface on a private connection to the session bus.
 * The constructor opens the connection, exports the single method at
 * /org/freedesktop/FileManager1, then requests the well-known name. The method callback appends
 * each ShowItems URI list to the shared State, which shownItems exposes. ready holds only when
 * both the export and the name request succeeded; any failing step just leaves the object not
 * ready. The destructor unregisters the object before closing the connection.
 */
#include "file_manager.hpp"

#include <gio/gio.h>

namespace opener::testing {

namespace {

// Introspection data for the only method: ShowItems takes a URI array and a startup id and returns
// nothing.
constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
    "<arg type='s' name='startupId' direction='in'/></method>"
    "</interface></node>";
constexpr const char* kName = "org.freedesktop.FileManager1";
// Flag passed to RequestName so that, if another connection owns the name, the request fails
// instead of queueing.
constexpr guint32 kDoNotQueue = 4;

}  // namespace

// Heap-held and passed as user data to the bus callback, so its address stays fixed while the
// object is registered.
struct FileManagerStandIn::State {
  GDBusConnection* connection = nullptr;
  GDBusNodeInfo* node = nullptr;
  guint registration = 0;
  bool fail = false;
  bool owned = false;
  std::vector<std::vector<std::string>> shown;
};

namespace {

// Any other method, and every call when `fail` is set, gets a D-Bus error reply. Nothing is
// recorded in those cases.
void onMethodCall(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
                  GDBusMethodInvocation* invocation, gpointer data) {
  auto* state = static_cast<FileManagerStandIn::State*>(data);
  if (g_strcmp0(method, "ShowItems") != 0 || state->fail) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "stand-in refuses");
    return;
  }
  GVariantIter* uris = nullptr;
  const char* startupId = nullptr;
  // "&s" borrows the startup id without copying. The URI iterator is owned, so it is freed after
  // the URIs are copied into strings.
  g_variant_get(parameters, "(as&s)", &uris, &startupId);
  std::vector<std::string> items;
  const char* uri = nullptr;
  while (g_variant_iter_next(uris, "&s", &uri)) items.emplace_back(uri);
  g_variant_iter_free(uris);
  state->shown.push_back(std::move(items));
  // A null value replies with an empty tuple, matching a method with no outputs.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable kVTable{onMethodCall, nullptr, nullptr, {}};

}  // namespace

FileManagerStandIn::FileManagerStandIn(bool fail) : state_(std::make_unique<State>()) {
  state_->fail = fail;
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  // Without a session bus address nothing is set up, and ready stays false.
  if (address == nullptr) return;
  // A connection of its own, so that its name is not the one the opener calls from.
  state_->connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (state_->connection == nullptr) return;
  state_->node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // The user data is state_.get(), with no free function, since the unique_ptr owns State.
  state_->registration = g_dbus_connection_register_object(state_->connection, "/org/freedesktop/FileManager1",
                                                           state_->node->interfaces[0], &kVTable, state_.get(),
                                                           nullptr, nullptr);
  // Asks the bus daemon for the name with a 5000 ms timeout. A failed call leaves owned false.
  GVariant* reply = g_dbus_connection_call_sync(state_->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", kName, kDoNotQueue), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (reply != nullptr) {
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    state_->owned = result == 1;  // primary owner
    g_variant_unref(reply);
  }
}

// Unregisters first, so the callback can no longer be dispatched with State while the connection
// is closed.
FileManagerStandIn::~FileManagerStandIn() {
  if (state_->connection != nullptr) {
    if (state_->registration != 0) g_dbus_connection_unregister_object(state_->connection, state_->registration);
    g_dbus_connection_close_sync(state_->connection, nullptr, nullptr);
    g_object_unref(state_->connection);
  }
  if (state_->node != nullptr) g_dbus_node_info_unref(state_->node);
}

// Both are needed: without the name the opener's calls cannot reach this object, and without the
// export they would find no method.
bool FileManagerStandIn::ready() const { return state_->owned && state_->registration != 0; }

const std::vector<std::vector<std::string>>& FileManagerStandIn::shownItems() const { return state_->shown; }

}  // namespace opener::testing

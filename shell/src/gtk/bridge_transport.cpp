/*
 * Receives the web extension's call messages on one web view, decodes each message's tuple into a
 * bridge::Request, and hands it to the callback given at attach time together with a reply
 * function. The reply function holds its own reference to the message and always sends on the
 * default main context: directly when the caller already owns that context, otherwise through
 * g_main_context_invoke. A reply text with an embedded NUL or invalid UTF-8 is replaced by a fixed
 * JSON string. The Connection holding the callback is deleted when the signal handler goes away.
 */
#include "gtk/bridge_transport.hpp"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gtk/extension/protocol.hpp"
#include "gtk/gobject.hpp"

namespace trellis::gtk {
namespace {

// The one answer sent when the bridge's own text cannot travel as a GVariant string.
constexpr const char* kUnsendableAnswer = "\"the answer could not be encoded\"";

// The returned child is a new reference that the GVariantPtr drops at the end of the full
// expression, so callers copy what they read before that.
GVariantPtr child(GVariant* tuple, gsize index) { return GVariantPtr(g_variant_get_child_value(tuple, index)); }

std::string bytesOf(GVariant* array) {
  gsize size = 0;
  const void* data = g_variant_get_fixed_array(array, &size, sizeof(guint8));
  // A zero-length array yields an empty string without touching data, for example an empty key.
  return size == 0 || data == nullptr ? std::string() : std::string(static_cast<const char*>(data), size);
}

// Reads a call message's parameters; nothing when their type is not the agreed one.
std::optional<bridge::Request> decodeCall(GVariant* parameters) {
  // Checking the whole tuple type first is what lets the child reads below assume each index holds
  // the expected type.
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(protocol::kCallFormat))) {
    return std::nullopt;
  }
  bridge::Request request;
  request.frameUrl = g_variant_get_string(child(parameters, 0).get(), nullptr);
  request.mainFrame = g_variant_get_boolean(child(parameters, 1).get()) != FALSE;
  request.key = bytesOf(child(parameters, 2).get());
  request.command = bytesOf(child(parameters, 3).get());
  request.contentType = g_variant_get_string(child(parameters, 4).get(), nullptr);
  request.body = bytesOf(child(parameters, 5).get());
  return request;
}

// A GVariant string must be valid UTF-8 without an embedded NUL, and c_str() would also cut the
// text at the first NUL.
bool travelsAsString(const std::string& text) {
  return text.find('\0') == std::string::npos && g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

void sendReply(WebKitUserMessage* message, bool ok, const std::string& json) {
  // For example, JSON containing a NUL byte is sent as kUnsendableAnswer, still with the caller's
  // ok flag.
  const char* text = travelsAsString(json) ? json.c_str() : kUnsendableAnswer;
  GVariant* parameters = g_variant_new(protocol::kReplyFormat, ok ? TRUE : FALSE, text);
  // ref_sink leaves reply owning one reference to the message, which it releases once the reply is
  // sent.
  auto reply = adopt(WEBKIT_USER_MESSAGE(g_object_ref_sink(webkit_user_message_new(protocol::kReplyMessage, parameters))));
  webkit_user_message_send_reply(message, reply.get());
}

struct PendingReply {
  std::shared_ptr<WebKitUserMessage> message;
  bool ok;
  std::string json;
};

gboolean sendPendingReply(gpointer data) {
  // Takes over the PendingReply allocated in replyTo and frees it, along with its message
  // reference, after the one send.
  std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
  sendReply(pending->message.get(), pending->ok, pending->json);
  return G_SOURCE_REMOVE;
}

// Holds the message until the bridge answers or drops the call.
Responder::Send replyTo(WebKitUserMessage* message) {
  // The extra reference keeps the message alive for as long as any copy of the Send exists; the
  // deleter drops it with the last copy.
  std::shared_ptr<WebKitUserMessage> held(WEBKIT_USER_MESSAGE(g_object_ref(message)),
                                          [](WebKitUserMessage* m) { g_object_unref(m); });
  return [held = std::move(held)](bool ok, std::string json) {
    GMainContext* main = g_main_context_default();
    if (g_main_context_is_owner(main)) {
      sendReply(held.get(), ok, json);
      return;
    }
    g_main_context_invoke(main, sendPendingReply, new PendingReply{held, ok, std::move(json)});
  };
}

struct Connection {
  std::function<void(bridge::Request, Responder::Send)> onCall;
};

gboolean onUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  const char* name = webkit_user_message_get_name(message);
  // Returning FALSE for other message names leaves them to other handlers.
  if (name == nullptr || std::string_view(name) != protocol::kCallMessage) return FALSE;
  auto request = decodeCall(webkit_user_message_get_parameters(message));
  if (!request) return TRUE;  // not a call the extension sent: dropped unanswered
  try {
    // Exceptions from onCall are logged rather than crossing the C signal boundary, and the
    // message still counts as handled.
    static_cast<Connection*>(data)->onCall(std::move(*request), replyTo(message));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "trellis: bridge transport: %s\n", error.what());
  } catch (...) {
    std::fputs("trellis: bridge transport: unknown error\n", stderr);
  }
  return TRUE;
}

void deleteConnection(gpointer data, GClosure*) { delete static_cast<Connection*>(data); }

}  // namespace

void attachBridge(WebKitWebView* view, std::function<void(bridge::Request, Responder::Send)> onCall) {
  // The Connection is heap-allocated and freed by deleteConnection as the handler's destroy
  // notify.
  g_signal_connect_data(view, "user-message-received", G_CALLBACK(onUserMessage),
                        new Connection{std::move(onCall)}, deleteConnection, GConnectFlags(0));
}

}  // namespace trellis::gtk

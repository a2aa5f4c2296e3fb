// The bridge's web-process extension. When a frame's window object is cleared
// (a new document) it puts one native hook on that frame's window. A call of
// the hook sends one message to the UI process carrying the calling frame's
// own address, read at call time, with the key, the command and the payload;
// the reply settles the promise the hook returned.
//
// The hook is bound to its frame and to the document it was made for: a call
// made after the frame has moved on to another document, or after the frame
// is gone, is dropped, so no call is ever attributed to another frame or a
// later document.
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "gtk/extension/protocol.hpp"
#include "gtk/gobject.hpp"
#include "trellis/bridge/failure_texts.hpp"
#include "trellis/bridge/request.hpp"

namespace trellis::embedded {
std::string_view bridge_hook_js();
}

namespace trellis::gtk {
namespace {

constexpr const char* kHookName = "__trellisBridgeHook";

// Per frame id, how many window objects it has had: the document generation.
std::unordered_map<guint64, guint64>& documentGenerations() {
  static std::unordered_map<guint64, guint64> generations;
  return generations;
}

void forgetFrame(gpointer id, GObject*) {
  documentGenerations().erase(*static_cast<guint64*>(id));
  delete static_cast<guint64*>(id);
}

guint64 nextGeneration(WebKitFrame* frame) {
  const guint64 id = webkit_frame_get_id(frame);
  auto [entry, added] = documentGenerations().try_emplace(id, 0);
  if (added) g_object_weak_ref(G_OBJECT(frame), forgetFrame, new guint64(id));
  return ++entry->second;
}

// What a hook was made for: its page, its frame and that frame's document.
struct Binding {
  GWeakRef page;
  GWeakRef frame;
  guint64 frameId = 0;
  guint64 generation = 0;
};

void freeBinding(gpointer data) {
  auto* binding = static_cast<Binding*>(data);
  g_weak_ref_clear(&binding->page);
  g_weak_ref_clear(&binding->frame);
  delete binding;
}

// The page and frame of a hook, while the frame still shows the document the
// hook was made for.
struct LiveBinding {
  Ref<WebKitWebPage> page;
  Ref<WebKitFrame> frame;
};
std::optional<LiveBinding> liveBinding(Binding& binding) {
  LiveBinding live{adopt(static_cast<WebKitWebPage*>(g_weak_ref_get(&binding.page))),
                   adopt(static_cast<WebKitFrame*>(g_weak_ref_get(&binding.frame)))};
  if (!live.page || !live.frame) return std::nullopt;
  const auto current = documentGenerations().find(binding.frameId);
  if (current == documentGenerations().end() || current->second != binding.generation) return std::nullopt;
  return live;
}

// A call waiting for the UI process's reply: the promise's settle functions.
struct PendingCall {
  Ref<JSCValue> resolve;
  Ref<JSCValue> reject;
};

void settle(JSCValue* function, JSCValue* value) {
  auto result = adopt(jsc_value_function_call(function, JSC_TYPE_VALUE, value, G_TYPE_NONE));
}

void rejectWithText(const PendingCall& call, std::string_view text) {
  JSCContext* context = jsc_value_get_context(call.reject.get());
  GBytesPtr bytes(g_bytes_new(text.data(), text.size()));
  auto value = adopt(jsc_value_new_string_from_bytes(context, bytes.get()));
  settle(call.reject.get(), value.get());
}

void settleWithAnswer(const PendingCall& call, bool ok, const char* json) {
  JSCContext* context = jsc_value_get_context(call.resolve.get());
  auto value = adopt(jsc_value_new_from_json(context, json));
  if (!value || jsc_context_get_exception(context) != nullptr) {
    jsc_context_clear_exception(context);
    rejectWithText(call, "the answer could not be read");
    return;
  }
  settle(ok ? call.resolve.get() : call.reject.get(), value.get());
}

void onReply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  GError* error = nullptr;
  auto reply = adopt(webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error));
  GErrorPtr errorOwner(error);
  // No reply: the bridge dropped the call (or the view is gone). The promise
  // stays pending; the settle functions are released here.
  if (!reply) return;
  GVariant* parameters = webkit_user_message_get_parameters(reply.get());
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(protocol::kReplyFormat))) return;
  gboolean ok = FALSE;
  const char* json = nullptr;
  g_variant_get(parameters, "(b&s)", &ok, &json);
  settleWithAnswer(*call, ok != FALSE, json);
}

GBytesPtr stringBytes(JSCValue* value) { return GBytesPtr(jsc_value_to_string_as_bytes(value)); }

GVariant* byteArray(const void* data, gsize size) {
  static const guint8 kNothing = 0;
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, size == 0 ? &kNothing : data, size, sizeof(guint8));
}
GVariant* byteArray(GBytes* bytes) {
  gsize size = 0;
  const void* data = g_bytes_get_data(bytes, &size);
  return byteArray(data, size);
}

// The body as bytes: a string (JSON text) or a typed array / ArrayBuffer (raw bytes).
std::optional<GVariant*> bodyOf(JSCValue* body, gsize& size) {
  if (jsc_value_is_string(body)) {
    auto bytes = stringBytes(body);
    size = g_bytes_get_size(bytes.get());
    return byteArray(bytes.get());
  }
  if (jsc_value_is_typed_array(body)) {
    gsize length = 0;
    const void* data = jsc_value_typed_array_get_data(body, &length);
    size = jsc_value_typed_array_get_size(body);
    return byteArray(data, size);
  }
  if (jsc_value_is_array_buffer(body)) {
    const void* data = jsc_value_array_buffer_get_data(body, &size);
    return byteArray(data, size);
  }
  return std::nullopt;
}

std::string validUtf8OrEmpty(const char* text) {
  return text != nullptr && g_utf8_validate(text, -1, nullptr) ? std::string(text) : std::string();
}

// Whether the command name converted to UTF-8 whole: JavaScript strings may
// hold lone surrogates, which the conversion cannot carry and cuts off.
bool commandConvertedWhole(JSCValue* command, JSCValue* lengthInUnits) {
  GCharPtr text(jsc_value_to_string(command));
  if (!text) return false;
  glong units = 0;
  GFree{}(g_utf8_to_utf16(text.get(), -1, nullptr, &units, nullptr));
  return jsc_value_is_number(lengthInUnits) && units == jsc_value_to_int32(lengthInUnits);
}

// raw(key, command, contentType, body, resolve, reject, commandLengthInUtf16Units)
void onRawCall(GPtrArray* arguments, gpointer data) {
  if (arguments->len < 7) return;
  auto argument = [&](guint index) { return static_cast<JSCValue*>(g_ptr_array_index(arguments, index)); };
  if (!jsc_value_is_function(argument(4)) || !jsc_value_is_function(argument(5))) return;
  auto call = std::make_unique<PendingCall>(PendingCall{retain(argument(4)), retain(argument(5))});

  auto live = liveBinding(*static_cast<Binding*>(data));
  if (!live) return;  // another document or a vanished frame: dropped
  if (!jsc_value_is_string(argument(0)) || !jsc_value_is_string(argument(1)) || !jsc_value_is_string(argument(2))) {
    return;
  }
  if (!commandConvertedWhole(argument(1), argument(6))) {
    rejectWithText(*call, bridge::texts::kCommandNameNotUtf8);
    return;
  }
  gsize bodySize = 0;
  auto body = bodyOf(argument(3), bodySize);
  if (!body) return;
  if (bodySize > bridge::kMaxBodyBytes) {
    g_variant_unref(g_variant_ref_sink(*body));
    rejectWithText(*call, bridge::texts::kBodyTooLarge);
    return;
  }
  const std::string frameUrl = validUtf8OrEmpty(webkit_frame_get_uri(live->frame.get()));
  GCharPtr contentType(jsc_value_to_string(argument(2)));
  const std::string type = validUtf8OrEmpty(contentType.get());
  GVariant* parameters = g_variant_new(protocol::kCallBuildFormat, frameUrl.c_str(),
                                       webkit_frame_is_main_frame(live->frame.get()),
                                       byteArray(stringBytes(argument(0)).get()),
                                       byteArray(stringBytes(argument(1)).get()), type.c_str(), *body);
  auto message = adopt(WEBKIT_USER_MESSAGE(
      g_object_ref_sink(webkit_user_message_new(protocol::kCallMessage, parameters))));
  webkit_web_page_send_message_to_view(live->page.get(), message.get(), nullptr, onReply, call.release());
}

void clearException(JSCContext* context) {
  if (jsc_context_get_exception(context) != nullptr) jsc_context_clear_exception(context);
}

void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  auto context = adopt(webkit_frame_get_js_context_for_script_world(frame, world));
  if (!context) return;
  auto* binding = new Binding{};
  g_weak_ref_init(&binding->page, page);
  g_weak_ref_init(&binding->frame, frame);
  binding->frameId = webkit_frame_get_id(frame);
  binding->generation = nextGeneration(frame);

  auto raw = adopt(jsc_value_new_function_variadic(context.get(), nullptr, G_CALLBACK(onRawCall), binding,
                                                   freeBinding, G_TYPE_NONE));
  // Taken before any page script runs, so a page cannot swap it.
  auto promise = adopt(jsc_context_get_value(context.get(), "Promise"));
  const std::string_view source = embedded::bridge_hook_js();
  auto factory = adopt(jsc_context_evaluate(context.get(), source.data(), static_cast<gssize>(source.size())));
  if (!factory || !jsc_value_is_function(factory.get())) {
    clearException(context.get());
    return;
  }
  auto hook = adopt(jsc_value_function_call(factory.get(), JSC_TYPE_VALUE, raw.get(), JSC_TYPE_VALUE, promise.get(),
                                            G_TYPE_NONE));
  if (!hook || !jsc_value_is_function(hook.get())) {
    clearException(context.get());
    return;
  }
  auto global = adopt(jsc_context_get_global_object(context.get()));
  jsc_value_object_define_property_data(global.get(), kHookName, JSC_VALUE_PROPERTY_CONFIGURABLE, hook.get());
  clearException(context.get());
}

}  // namespace
}  // namespace trellis::gtk

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(trellis::gtk::onWindowObjectCleared), nullptr);
}

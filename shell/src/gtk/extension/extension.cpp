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
#include <JavaScriptCore/JavaScript.h>
#include <webkit2/webkit-web-extension.h>

#include <cstddef>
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

// Owns one JavaScript string.
struct JSStringRelease {
  void operator()(OpaqueJSString* text) const {
    if (text) ::JSStringRelease(text);
  }
};
using JSText = std::unique_ptr<OpaqueJSString, JSStringRelease>;

// UTF-8 of a JavaScript string, every unit kept (U+0000 included). A lone
// surrogate cannot be written in UTF-8: it becomes U+FFFD and `whole` turns false.
std::string utf8Of(JSStringRef text, bool& whole) {
  const JSChar* units = JSStringGetCharactersPtr(text);
  const std::size_t length = JSStringGetLength(text);
  std::string out;
  out.reserve(length);
  whole = true;
  for (std::size_t i = 0; i < length; ++i) {
    char32_t code = units[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
      whole = false;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

// A string argument as UTF-8; nothing when the value is not a string.
std::optional<std::string> stringArgument(JSContextRef context, JSValueRef value, bool& whole) {
  if (!JSValueIsString(context, value)) return std::nullopt;
  JSText text(JSValueToStringCopy(context, value, nullptr));
  if (!text) return std::nullopt;
  return utf8Of(text.get(), whole);
}
std::optional<std::string> stringArgument(JSContextRef context, JSValueRef value) {
  bool whole = true;
  return stringArgument(context, value, whole);
}

// A call waiting for the UI process's reply: the promise's settle functions,
// kept from the collector, and the context they belong to.
class PendingCall {
 public:
  PendingCall(JSContextRef context, JSObjectRef resolve, JSObjectRef reject)
      : context_(JSGlobalContextRetain(JSContextGetGlobalContext(context))), resolve_(resolve), reject_(reject) {
    JSValueProtect(context_, resolve_);
    JSValueProtect(context_, reject_);
  }
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall() {
    JSValueUnprotect(context_, resolve_);
    JSValueUnprotect(context_, reject_);
    JSGlobalContextRelease(context_);
  }

  void rejectWithText(std::string_view text) const {
    const std::string owned(text);
    JSText string(JSStringCreateWithUTF8CString(owned.c_str()));
    settle(reject_, JSValueMakeString(context_, string.get()));
  }

  void settleWithAnswer(bool ok, const char* json) const {
    JSText text(JSStringCreateWithUTF8CString(json));
    JSValueRef value = JSValueMakeFromJSONString(context_, text.get());
    if (value == nullptr) {
      rejectWithText("the answer could not be read");
      return;
    }
    settle(ok ? resolve_ : reject_, value);
  }

 private:
  void settle(JSObjectRef function, JSValueRef value) const {
    JSValueRef exception = nullptr;
    JSObjectCallAsFunction(context_, function, nullptr, 1, &value, &exception);
  }

  JSGlobalContextRef context_;
  JSObjectRef resolve_;
  JSObjectRef reject_;
};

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
  call->settleWithAnswer(ok != FALSE, json);
}

GVariant* byteArray(const void* data, gsize size) {
  static const guint8 kNothing = 0;
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, size == 0 ? &kNothing : data, size, sizeof(guint8));
}

// A call's body: a string (JSON text, converted to UTF-8 and held here) or the
// bytes of a typed array / ArrayBuffer (read in place, not copied).
class Body {
 public:
  explicit Body(std::string text) : text_(std::move(text)), bytes_(nullptr), size_(text_.size()) {}
  Body(const void* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
  const void* data() const { return bytes_ ? bytes_ : text_.data(); }
  std::size_t size() const { return size_; }

 private:
  std::string text_;
  const void* bytes_;
  std::size_t size_;
};

// Nothing for a value that is neither.
std::optional<Body> bodyOf(JSContextRef context, JSValueRef value) {
  if (auto text = stringArgument(context, value)) return Body(std::move(*text));
  const JSTypedArrayType type = JSValueGetTypedArrayType(context, value, nullptr);
  if (type == kJSTypedArrayTypeNone || !JSValueIsObject(context, value)) return std::nullopt;
  JSObjectRef object = JSValueToObject(context, value, nullptr);
  if (type == kJSTypedArrayTypeArrayBuffer)
    return Body(JSObjectGetArrayBufferBytesPtr(context, object, nullptr),
                JSObjectGetArrayBufferByteLength(context, object, nullptr));
  return Body(JSObjectGetTypedArrayBytesPtr(context, object, nullptr),
              JSObjectGetTypedArrayByteLength(context, object, nullptr));
}

std::string validUtf8OrEmpty(const char* text) {
  return text != nullptr && g_utf8_validate(text, -1, nullptr) ? std::string(text) : std::string();
}

JSObjectRef functionArgument(JSContextRef context, JSValueRef value) {
  if (!JSValueIsObject(context, value)) return nullptr;
  JSObjectRef object = JSValueToObject(context, value, nullptr);
  return object && JSObjectIsFunction(context, object) ? object : nullptr;
}

// raw(key, command, contentType, body, resolve, reject)
JSValueRef onRawCall(JSContextRef context, JSObjectRef function, JSObjectRef, std::size_t count,
                     const JSValueRef arguments[], JSValueRef*) {
  JSValueRef undefined = JSValueMakeUndefined(context);
  if (count < 6) return undefined;
  JSObjectRef resolve = functionArgument(context, arguments[4]);
  JSObjectRef reject = functionArgument(context, arguments[5]);
  if (!resolve || !reject) return undefined;
  auto call = std::make_unique<PendingCall>(context, resolve, reject);

  auto live = liveBinding(*static_cast<Binding*>(JSObjectGetPrivate(function)));
  if (!live) return undefined;  // another document or a vanished frame: dropped
  bool commandWhole = true;
  const auto key = stringArgument(context, arguments[0]);
  const auto command = stringArgument(context, arguments[1], commandWhole);
  const auto contentType = stringArgument(context, arguments[2]);
  if (!key || !command || !contentType) return undefined;
  // Cutting or replacing part of a name could turn it into another command.
  if (!commandWhole) {
    call->rejectWithText(bridge::texts::kCommandNameNotUtf8);
    return undefined;
  }
  const auto body = bodyOf(context, arguments[3]);
  if (!body) return undefined;
  // Refused before the bytes are copied into a message.
  if (body->size() > bridge::kMaxBodyBytes) {
    call->rejectWithText(bridge::texts::kBodyTooLarge);
    return undefined;
  }
  const std::string frameUrl = validUtf8OrEmpty(webkit_frame_get_uri(live->frame.get()));
  GVariant* parameters = g_variant_new(protocol::kCallBuildFormat, frameUrl.c_str(),
                                       webkit_frame_is_main_frame(live->frame.get()),
                                       byteArray(key->data(), key->size()),
                                       byteArray(command->data(), command->size()), contentType->c_str(),
                                       byteArray(body->data(), body->size()));
  auto message = adopt(WEBKIT_USER_MESSAGE(
      g_object_ref_sink(webkit_user_message_new(protocol::kCallMessage, parameters))));
  webkit_web_page_send_message_to_view(live->page.get(), message.get(), nullptr, onReply, call.release());
  return undefined;
}

void finalizeRaw(JSObjectRef raw) { freeBinding(JSObjectGetPrivate(raw)); }

// The class of the raw entry: callable, carrying its Binding.
JSClassRef rawEntryClass() {
  static JSClassRef rawClass = [] {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "TrellisBridgeEntry";
    definition.callAsFunction = onRawCall;
    definition.finalize = finalizeRaw;
    return JSClassCreate(&definition);
  }();
  return rawClass;
}

JSValueRef globalProperty(JSContextRef context, JSObjectRef global, const char* name) {
  JSText text(JSStringCreateWithUTF8CString(name));
  return JSObjectGetProperty(context, global, text.get(), nullptr);
}

// The extension speaks the engine's C JavaScript interface rather than its
// GObject one: arguments are read and promises settled without wrapping every
// value in a GObject, which was most of a call's own cost in the web process.
// The way to a frame's C context is
// marked deprecated in favour of the GObject interface, but it is part of
// this API version and stays.
void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = webkit_frame_get_javascript_context_for_script_world(frame, world);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!context) return;
  auto* binding = new Binding{};
  g_weak_ref_init(&binding->page, page);
  g_weak_ref_init(&binding->frame, frame);
  binding->frameId = webkit_frame_get_id(frame);
  binding->generation = nextGeneration(frame);
  JSObjectRef raw = JSObjectMake(context, rawEntryClass(), binding);

  JSObjectRef global = JSContextGetGlobalObject(context);
  // Taken before any page script runs, so a page cannot swap it.
  JSValueRef promise = globalProperty(context, global, "Promise");
  const std::string source(embedded::bridge_hook_js());
  JSText script(JSStringCreateWithUTF8CString(source.c_str()));
  JSValueRef factory = JSEvaluateScript(context, script.get(), nullptr, nullptr, 1, nullptr);
  JSObjectRef factoryFunction = factory ? functionArgument(context, factory) : nullptr;
  if (!factoryFunction) return;
  const JSValueRef factoryArguments[] = {raw, promise};
  JSValueRef hook = JSObjectCallAsFunction(context, factoryFunction, nullptr, 2, factoryArguments, nullptr);
  if (!hook || !functionArgument(context, hook)) return;
  JSText name(JSStringCreateWithUTF8CString(kHookName));
  JSObjectSetProperty(context, global, name.get(), hook, kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontEnum,
                      nullptr);
}

}  // namespace
}  // namespace trellis::gtk

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(trellis::gtk::onWindowObjectCleared), nullptr);
}

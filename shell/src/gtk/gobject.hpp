// RAII owners for GLib and GObject references, so feature code never calls
// g_object_unref or g_free by hand. Shared by the backend and the facilities
// that talk to GLib directly (the opener's system handler).
#pragma once

#include <memory>
#include <utility>

#include <glib-object.h>

namespace trellis::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
struct GFree {
  void operator()(gpointer data) const { g_free(data); }
};
struct GErrorFree {
  void operator()(GError* error) const {
    if (error) g_error_free(error);
  }
};
struct GVariantUnref {
  void operator()(GVariant* value) const {
    if (value) g_variant_unref(value);
  }
};
struct GBytesUnref {
  void operator()(GBytes* bytes) const {
    if (bytes) g_bytes_unref(bytes);
  }
};

// Owns one reference of a GObject.
template <typename T>
using Ref = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already owns (a "transfer full" return).
template <typename T>
Ref<T> adopt(T* object) {
  return Ref<T>(object);
}

// Adds a reference of its own (for "transfer none" returns that must outlive the call).
template <typename T>
Ref<T> retain(T* object) {
  if (object) g_object_ref(object);
  return Ref<T>(object);
}

using GCharPtr = std::unique_ptr<char, GFree>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

}  // namespace trellis::gtk

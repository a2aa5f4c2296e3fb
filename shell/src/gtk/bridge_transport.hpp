// The UI side of the bridge transport: receives the web-process extension's
// call messages for one web view and answers them.
#pragma once

#include <functional>

#include <webkit2/webkit2.h>

#include "trellis/bridge/invocation.hpp"
#include "trellis/bridge/request.hpp"

namespace trellis::gtk {

// Hands every well-formed call message of `view` to `onCall` on the main
// thread, with a Send that replies to it (from any thread; the reply is sent
// on the main thread). A malformed message is dropped unanswered. A Send that
// is destroyed without being called releases the message, and the page's
// promise stays pending.
void attachBridge(WebKitWebView* view, std::function<void(bridge::Request, Responder::Send)> onCall);

}  // namespace trellis::gtk

// One page call as a command handler sees it: the command, its arguments, the
// grants it passed with, the calling window, and the responder that answers it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "trellis/acl/grants.hpp"

namespace trellis {

class Window;
class Runtime;

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// Arguments arrive either as a JSON value ("application/json") or as raw
// bytes ("application/octet-stream").
using Payload = std::variant<Json, Bytes>;

// Answers a call exactly once: later answers are ignored. Rejections carry a
// plain text, sent to the page as a JSON string.
class Responder {
 public:
  using Send = std::function<void(bool ok, std::string jsonText)>;

  explicit Responder(Send send) : send_(std::move(send)) {}

  void resolve(const Json& value) { answer(true, value.dump()); }
  void reject(std::string_view message) { answer(false, Json(std::string(message)).dump()); }
  bool answered() const { return !send_; }

 private:
  void answer(bool ok, std::string json) {
    if (!send_) return;
    auto send = std::move(send_);
    send_ = nullptr;
    send(ok, std::move(json));
  }
  Send send_;
};

struct Invocation {
  // For a facility call the command part ("title" of "plugin:window|title");
  // for an application command the whole name as sent.
  std::string command;
  Payload payload;
  std::vector<acl::CommandGrant> grants;
  std::shared_ptr<Window> window;  // the calling window
  std::string webviewLabel;
  Runtime* runtime = nullptr;
  Responder responder;
};

// The application's command table: true when it took the call (and answers
// it), false when it does not know the command.
using CommandTable = std::function<bool(Invocation&)>;

}  // namespace trellis

// The messages between the web-process extension and the UI process: one
// call message per page call, answered by one reply message.
#pragma once

namespace trellis::gtk::protocol {

inline constexpr const char* kCallMessage = "trellis-bridge";
inline constexpr const char* kReplyMessage = "trellis-bridge-reply";

// (frame address, main frame, key, command, content type, body): the key,
// the command and the body as bytes, so that page text that is not valid
// UTF-8 still reaches the bridge's own checks intact.
inline constexpr const char* kCallFormat = "(sbayaysay)";
// The same, as g_variant_new() takes it with the byte arrays already built.
inline constexpr const char* kCallBuildFormat = "(sb@ay@ays@ay)";
// (ok, answer as JSON text)
inline constexpr const char* kReplyFormat = "(bs)";

}  // namespace trellis::gtk::protocol

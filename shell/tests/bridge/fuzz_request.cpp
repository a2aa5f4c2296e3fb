// Feeds arbitrary bytes to request decoding and to greet's argument reading.
// The first byte picks the content type; the rest is the body. Every input
// must decode or be refused with a text, never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands.hpp"
#include "trellis/bridge/request.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::string_view kTypes[] = {trellis::bridge::kJsonContentType, trellis::bridge::kBytesContentType,
                                         "text/plain"};
  const std::string_view type = kTypes[data[0] % 3];
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

  (void)trellis::bridge::checkCommandName(body);
  auto payload = trellis::bridge::decodePayload(type, body);
  if (!payload) return 0;
  auto name = larkspan::greetNameArgument(*payload);
  if (name) (void)larkspan::greet(*name);
  if (auto* json = std::get_if<trellis::Json>(&*payload)) (void)json->dump();
  return 0;
}

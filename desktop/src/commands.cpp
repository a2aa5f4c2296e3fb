#include "commands.hpp"

#include <charconv>
#include <variant>

namespace larkspan {
namespace {

constexpr std::string_view kGreetCommand = "greet";
constexpr std::string_view kNameKey = "name";

// Texts of a rejected greet call.
std::string invalidArgs(std::string_view key, std::string_view command, std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}
std::string bytesPayloadDetail(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}
std::string missingKeyDetail(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}
std::string invalidTypeDetail(const trellis::Json& value, std::string_view expected) {
  return "invalid type: " + jsonKindText(value) + ", expected " + std::string(expected);
}
constexpr std::string_view kExpectedString = "a borrowed string";

// The shortest decimal text that reads back as the same double; the exponent
// is written without "+" or leading zeros ("1e300", "1e-7"), and a whole
// value keeps a decimal point ("2.0") so it does not read as an integer.
std::string shortestDecimal(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  const auto e = text.find('e');
  if (e != std::string::npos) {
    std::string exponent = text.substr(e + 1);
    const bool negative = !exponent.empty() && exponent[0] == '-';
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.erase(0, 1);
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return text.substr(0, e + 1) + (negative ? "-" : "") + exponent;
  }
  if (text.find_first_of(".ni") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string jsonKindText(const trellis::Json& value) {
  switch (value.type()) {
    case trellis::Json::value_t::null: return "null";
    case trellis::Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case trellis::Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case trellis::Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case trellis::Json::value_t::number_float: return "floating point `" + shortestDecimal(value.get<double>()) + "`";
    case trellis::Json::value_t::array: return "sequence";
    case trellis::Json::value_t::object: return "map";
    case trellis::Json::value_t::string: return "string";
    case trellis::Json::value_t::binary: return "byte array";
    case trellis::Json::value_t::discarded: return "unit";
  }
  return "unit";
}

std::expected<std::string_view, std::string> greetNameArgument(const trellis::Payload& payload) {
  const auto* json = std::get_if<trellis::Json>(&payload);
  if (json == nullptr) return std::unexpected(bytesPayloadDetail(kGreetCommand, kNameKey));
  if (!json->is_object()) return std::unexpected(missingKeyDetail(kGreetCommand, kNameKey));
  const auto member = json->find(kNameKey);
  if (member == json->end()) return std::unexpected(missingKeyDetail(kGreetCommand, kNameKey));
  if (!member->is_string()) return std::unexpected(invalidTypeDetail(*member, kExpectedString));
  return std::string_view(member->get_ref<const std::string&>());
}

std::string greet(std::string_view name) {
  return "Hello, " + std::string(name) + "! You've been greeted from C++!";
}

trellis::CommandTable commandTable() {
  return [](trellis::Invocation& invocation) {
    if (invocation.command != kGreetCommand) return false;
    auto name = greetNameArgument(invocation.payload);
    if (!name) {
      invocation.responder.reject(invalidArgs(kNameKey, kGreetCommand, name.error()));
    } else {
      invocation.responder.resolve(trellis::Json(greet(*name)));
    }
    return true;
  };
}

}  // namespace larkspan

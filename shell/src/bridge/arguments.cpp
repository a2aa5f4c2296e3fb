/*
 * Builds the error texts reported when a command's arguments are missing or have the wrong type,
 * and looks up a named argument in a request payload. argumentMember returns either a pointer into
 * the payload's JSON object or one of the detail texts, which callers can wrap with invalidArgs.
 * jsonKindText names a value's JSON kind and quotes scalar values. It uses shortestDecimal so that
 * floating values print differently from integers.
 */
#include "trellis/bridge/arguments.hpp"

#include <algorithm>
#include <charconv>
#include <variant>

namespace trellis::bridge {
namespace {

// The shortest decimal text that reads back as the same double; the exponent
// is written without "+" or leading zeros ("1e300", "1e-7"), and a whole
// value keeps a decimal point ("2.0") so it does not read as an integer.
std::string shortestDecimal(double value) {
  char buffer[64];
  // Without a format argument, to_chars writes the shortest text that reads back as the same
  // double.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  const auto e = text.find('e');
  if (e != std::string::npos) {
    std::string exponent = text.substr(e + 1);
    const bool negative = !exponent.empty() && exponent[0] == '-';
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.erase(0, 1);
    // Leading zeros are removed but at least one digit is kept. "-07" becomes "7" and the sign is
    // restored below; "+300" becomes "300"; "00" keeps one "0".
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return text.substr(0, e + 1) + (negative ? "-" : "") + exponent;
  }
  // Text with no '.', 'n' or 'i' is a bare integer such as "2" and becomes "2.0". "nan" and "inf"
  // contain 'n', so they are left alone.
  if (text.find_first_of(".ni") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string invalidArgs(std::string_view key, std::string_view command, std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

std::string missingKeyDetail(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string bytesPayloadDetail(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

std::string invalidTypeDetail(const Json& found, std::string_view expected) {
  return "invalid type: " + jsonKindText(found) + ", expected " + std::string(expected);
}

std::string jsonKindText(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    // Scalar kinds include the value itself in backticks, so a message can show, for example,
    // boolean `true`.
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + shortestDecimal(value.get<double>()) + "`";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::string: return "string";
    case Json::value_t::binary: return "byte array";
    case Json::value_t::discarded: break;
  }
  // Discarded values reach this line and are reported as "unit".
  return "unit";
}

std::expected<const Json*, std::string> argumentMember(const Payload& payload, std::string_view command,
                                                       std::string_view key) {
  // A bytes payload has no keys, so its text says a bytes payload was used rather than calling the
  // key missing.
  const auto* json = std::get_if<Json>(&payload);
  if (json == nullptr) return std::unexpected(bytesPayloadDetail(command, key));
  // A JSON payload that is not an object, such as an array or a number, is reported as missing the
  // key.
  if (!json->is_object()) return std::unexpected(missingKeyDetail(command, key));
  const auto member = json->find(key);
  if (member == json->end()) return std::unexpected(missingKeyDetail(command, key));
  // The pointer refers into the payload, so it is valid only while that payload lives and is
  // unchanged.
  return &*member;
}

}  // namespace trellis::bridge

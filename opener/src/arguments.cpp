/*
 * Turns a call's payload into the typed arguments of open_url, open_path and reveal_item_in_dir,
 * or into the full text the call is rejected with. Each public reader first gets the payload's
 * JSON object through argumentObject, then reads its keys in a fixed order and returns the first
 * failure it meets, so a call with several bad keys is rejected over the first one checked. Every
 * string argument passes through textValue, which is the one place where type and embedded NUL are
 * checked.
 */
#include "arguments.hpp"

#include "failure_texts.hpp"
#include "trellis/bridge/arguments.hpp"

namespace opener {
namespace {

using trellis::Json;
using trellis::bridge::invalidArgs;
using trellis::bridge::invalidTypeDetail;

constexpr std::string_view kUrlKey = "url";
constexpr std::string_view kPathKey = "path";
constexpr std::string_view kPathsKey = "paths";
constexpr std::string_view kWithKey = "with";

// The JSON object of a call, or the rejection text naming `key` as the first
// argument that could not be read.
std::expected<const Json*, std::string> argumentObject(const trellis::Payload& payload, std::string_view command,
                                                       std::string_view key) {
  // A payload that is not the JSON alternative is rejected as bytes. A JSON value that is not an
  // object is reported as missing the key, since no key can be read from it.
  const auto* json = std::get_if<Json>(&payload);
  if (json == nullptr) return std::unexpected(invalidArgs(key, command, trellis::bridge::bytesPayloadDetail(command, key)));
  if (!json->is_object()) return std::unexpected(invalidArgs(key, command, trellis::bridge::missingKeyDetail(command, key)));
  return json;
}

// A text argument. NUL cannot travel in a process argument, so an address
// holding one would reach the handler shorter than it was checked.
std::expected<std::string, std::string> textValue(const Json& value, std::string_view command, std::string_view key) {
  if (!value.is_string())
    return std::unexpected(invalidArgs(key, command, invalidTypeDetail(value, texts::kExpectedString)));
  const auto& text = value.get_ref<const std::string&>();
  if (text.find('\0') != std::string::npos) return std::unexpected(invalidArgs(key, command, texts::kNulInText));
  return text;
}

std::expected<std::string, std::string> requiredText(const Json& object, std::string_view command, std::string_view key) {
  const auto member = object.find(key);
  if (member == object.end())
    return std::unexpected(invalidArgs(key, command, trellis::bridge::missingKeyDetail(command, key)));
  return textValue(*member, command, key);
}

// Absent and null both mean "not given".
std::expected<std::optional<std::string>, std::string> optionalText(const Json& object, std::string_view command,
                                                                    std::string_view key) {
  const auto member = object.find(key);
  if (member == object.end() || member->is_null()) return std::nullopt;
  auto text = textValue(*member, command, key);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::optional<std::string>(std::move(*text));
}

std::expected<std::string, std::string> requiredPath(const Json& object, std::string_view command,
                                                     std::string_view key) {
  auto path = requiredText(object, command, key);
  // Only paths are checked for emptiness here, so open_url lets an empty url through to the scope
  // check.
  if (path && path->empty()) return std::unexpected(invalidArgs(key, command, texts::kEmptyText));
  return path;
}

}  // namespace

std::expected<OpenUrlArgs, std::string> readOpenUrlArgs(const trellis::Payload& payload) {
  // The object is read under the url key, so a non-object payload names `url` in its rejection.
  auto object = argumentObject(payload, kOpenUrl, kUrlKey);
  if (!object) return std::unexpected(std::move(object.error()));
  auto url = requiredText(**object, kOpenUrl, kUrlKey);
  if (!url) return std::unexpected(std::move(url.error()));
  // `with` is read only once url has succeeded. A number fails here, while null or absence gives
  // nullopt.
  auto with = optionalText(**object, kOpenUrl, kWithKey);
  if (!with) return std::unexpected(std::move(with.error()));
  return OpenUrlArgs{std::move(*url), std::move(*with)};
}

std::expected<OpenPathArgs, std::string> readOpenPathArgs(const trellis::Payload& payload) {
  auto object = argumentObject(payload, kOpenPath, kPathKey);
  if (!object) return std::unexpected(std::move(object.error()));
  auto path = requiredPath(**object, kOpenPath, kPathKey);
  if (!path) return std::unexpected(std::move(path.error()));
  auto with = optionalText(**object, kOpenPath, kWithKey);
  if (!with) return std::unexpected(std::move(with.error()));
  return OpenPathArgs{std::move(*path), std::move(*with)};
}

std::expected<RevealArgs, std::string> readRevealArgs(const trellis::Payload& payload) {
  auto object = argumentObject(payload, kRevealItemInDir, kPathsKey);
  if (!object) return std::unexpected(std::move(object.error()));
  const auto invalid = [](std::string_view detail) {
    return std::unexpected(invalidArgs(kPathsKey, kRevealItemInDir, detail));
  };
  const auto member = (*object)->find(kPathsKey);
  if (member == (*object)->end()) return invalid(trellis::bridge::missingKeyDetail(kRevealItemInDir, kPathsKey));
  // One path may come on its own instead of as a list of one.
  const std::vector<Json> single = member->is_string() ? std::vector<Json>{*member} : std::vector<Json>{};
  if (!member->is_string() && !member->is_array())
    return invalid(invalidTypeDetail(*member, texts::kExpectedPathOrPaths));
  const auto& elements = member->is_string() ? single : member->get_ref<const Json::array_t&>();
  // An empty array such as {paths: []} is rejected. A lone string never is, since single then
  // holds one item.
  if (elements.empty()) return invalid(texts::kNoPaths);
  RevealArgs result;
  for (const Json& element : elements) {
    // A non-string or NUL-carrying entry rejects the whole call, and the partly filled result is
    // dropped.
    auto path = textValue(element, kRevealItemInDir, kPathsKey);
    if (!path) return std::unexpected(std::move(path.error()));
    // Empty entries are refused as requiredPath refuses them, so ["a", ""] fails on the second
    // element.
    if (path->empty()) return invalid(texts::kEmptyText);
    result.paths.push_back(std::move(*path));
  }
  return result;
}

}  // namespace opener

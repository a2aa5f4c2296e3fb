/*
 * Tests two gates a request passes. decodePayload turns a body into a Json or Bytes payload
 * according to its exact content type, and checkCommandName vets the command name. Refusals are
 * compared with the shared texts constants, so a row fails if the input is refused with the wrong
 * text. kMaxJsonDepth, kMaxBodyBytes and kMaxCommandNameBytes are each probed at the limit and one
 * past it.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "trellis/bridge/failure_texts.hpp"
#include "trellis/bridge/request.hpp"

namespace trellis::bridge {
namespace {

// One row: the content type and body given, and the refusal text expected, if any.
struct PayloadCase {
  const char* title;
  std::string contentType;
  std::string body;
  std::optional<std::string> error;  // nothing: decodes
};

class DecodePayload : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(DecodePayload, AcceptsOrRejectsWithClearText) {
  const auto& c = GetParam();
  const auto payload = decodePayload(c.contentType, c.body);
  // A row with an error requires that exact text. A row without one only requires success and
  // prints the error otherwise.
  if (c.error) {
    ASSERT_FALSE(payload.has_value());
    EXPECT_EQ(payload.error(), *c.error);
  } else {
    ASSERT_TRUE(payload.has_value()) << payload.error();
  }
}

// Builds depth nested empty arrays; for example, nested(2) is "[[]]", whose nesting depth is 2.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Content types match only in exact lower-case form with no parameters. JSON must fill the whole
// body, be valid UTF-8 and hold no lone surrogates. Brackets inside a string add no depth, so 1000
// of them pass.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodePayload,
    ::testing::Values(
        PayloadCase{"json_object", "application/json", R"({"name":"x"})", std::nullopt},
        PayloadCase{"json_array", "application/json", "[1,2]", std::nullopt},
        PayloadCase{"json_text", "application/json", R"("hi")", std::nullopt},
        PayloadCase{"json_null", "application/json", "null", std::nullopt},
        PayloadCase{"bytes", "application/octet-stream", std::string("\x00\xff\x10", 3), std::nullopt},
        PayloadCase{"empty_bytes", "application/octet-stream", "", std::nullopt},
        PayloadCase{"invalid_json", "application/json", "{name:", std::string(texts::kInvalidJson)},
        PayloadCase{"empty_json", "application/json", "", std::string(texts::kInvalidJson)},
        PayloadCase{"trailing_garbage", "application/json", "{} x", std::string(texts::kInvalidJson)},
        PayloadCase{"invalid_utf8_in_json", "application/json", "\"\xff\"", std::string(texts::kInvalidJson)},
        PayloadCase{"lone_surrogate", "application/json", R"("\ud800")", std::string(texts::kInvalidJson)},
        PayloadCase{"text_plain", "text/plain", "{}", std::string(texts::kUnsupportedContentType)},
        PayloadCase{"empty_type", "", "{}", std::string(texts::kUnsupportedContentType)},
        PayloadCase{"type_with_parameter", "application/json; charset=utf-8", "{}",
                    std::string(texts::kUnsupportedContentType)},
        PayloadCase{"type_in_capitals", "Application/JSON", "{}", std::string(texts::kUnsupportedContentType)},
        PayloadCase{"deep_but_allowed", "application/json", nested(kMaxJsonDepth), std::nullopt},
        PayloadCase{"too_deep", "application/json", nested(kMaxJsonDepth + 1), std::string(texts::kJsonTooDeep)},
        PayloadCase{"brackets_inside_strings_do_not_count", "application/json",
                    "[\"" + std::string(1000, '[') + "\\\"" + "\"]", std::nullopt}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(DecodePayload, JsonKeepsTheValue) {
  // The parsed value is kept whole, nested members included.
  const auto payload = decodePayload(kJsonContentType, R"({"name":"Ada","n":[1]})");
  ASSERT_TRUE(payload.has_value());
  const Json* json = std::get_if<Json>(&*payload);
  ASSERT_NE(json, nullptr);
  EXPECT_EQ((*json)["name"], "Ada");
  EXPECT_EQ((*json)["n"][0], 1);
}

TEST(DecodePayload, BytesKeepEveryByte) {
  // NUL and high bytes must come through unchanged, so the body is built with an explicit length
  // of 4.
  const std::string body("\x00\x01\xfe\xff", 4);
  const auto payload = decodePayload(kBytesContentType, body);
  ASSERT_TRUE(payload.has_value());
  const Bytes* bytes = std::get_if<Bytes>(&*payload);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(*bytes, (Bytes{0x00, 0x01, 0xfe, 0xff}));
}

// A body of exactly kMaxBodyBytes is accepted; one byte more is refused for both types. An all-'a'
// body is not valid JSON, so getting kBodyTooLarge for the JSON type shows that the size check
// runs before parsing.
TEST(DecodePayload, RefusesBodiesOverTheLimitOfEitherType) {
  const std::string atLimit(kMaxBodyBytes, 'a');
  EXPECT_TRUE(decodePayload(kBytesContentType, atLimit).has_value());
  const std::string overLimit(kMaxBodyBytes + 1, 'a');
  for (auto type : {kBytesContentType, kJsonContentType}) {
    const auto payload = decodePayload(type, overLimit);
    ASSERT_FALSE(payload.has_value());
    EXPECT_EQ(payload.error(), texts::kBodyTooLarge);
  }
}

struct NameCase {
  const char* title;
  std::string name;
  // Holds a view of a texts constant; nullopt means the name must be accepted.
  std::optional<std::string_view> error;
};

class CheckCommandName : public ::testing::TestWithParam<NameCase> {};

TEST_P(CheckCommandName, AcceptsOrRejects) {
  const auto& c = GetParam();
  const auto checked = checkCommandName(c.name);
  if (c.error) {
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error(), *c.error);
  } else {
    EXPECT_TRUE(checked.has_value()) << checked.error();
  }
}

// Well-formed UTF-8 of up to kMaxCommandNameBytes bytes passes. Empty and over-long names are
// refused, as are malformed encodings: a bad lead byte, a truncated sequence, an overlong form, an
// encoded surrogate and a value beyond Unicode.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckCommandName,
    ::testing::Values(NameCase{"greet", "greet", std::nullopt},
                      NameCase{"facility", "plugin:window|title", std::nullopt},
                      NameCase{"non_ascii", "gr\xc3\xbc\xc3\x9f", std::nullopt},
                      NameCase{"longest", std::string(kMaxCommandNameBytes, 'a'), std::nullopt},
                      NameCase{"empty", "", texts::kEmptyCommandName},
                      NameCase{"too_long", std::string(kMaxCommandNameBytes + 1, 'a'), texts::kCommandNameTooLong},
                      NameCase{"bad_lead_byte", "gr\xff", texts::kCommandNameNotUtf8},
                      NameCase{"truncated_sequence", "gr\xc3", texts::kCommandNameNotUtf8},
                      NameCase{"overlong_slash", "a\xc0\xaf", texts::kCommandNameNotUtf8},
                      NameCase{"encoded_surrogate", "a\xed\xa0\x80", texts::kCommandNameNotUtf8},
                      NameCase{"beyond_unicode", "a\xf4\x90\x80\x80", texts::kCommandNameNotUtf8}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace trellis::bridge

/*
 * Tests the greet command through commandTable. A JSON object whose "name" member is a string
 * resolves with a greeting. Every other payload is rejected with a text that begins with kPrefix.
 * It also checks that only the exact name "greet" is claimed, that greet builds its reply text,
 * and that greetNameArgument returns a view into the payload's own string.
 */
#include <gtest/gtest.h>

#include "commands.hpp"
#include "test_support.hpp"

namespace larkspan {
namespace {

using trellis::Bytes;
using trellis::Json;
using trellis::Payload;
using trellis::testing::Answer;
using trellis::testing::AnswerLog;
using trellis::testing::rejected;
using trellis::testing::resolved;

// Every rejection text starts with this prefix, which names the argument and the command.
constexpr std::string_view kPrefix = "invalid args `name` for command `greet`: ";

struct GreetCase {
  const char* title;
  Payload payload;
  Answer expected;
};

// The expected answer for a successful call: the greeting text as a JSON string.
Answer greeting(std::string_view name) {
  return resolved(Json(std::string("Hello, ") + std::string(name) + "! You've been greeted from C++!"));
}
// The expected rejection when "name" exists but is not a string. kind names the JSON type and, for
// scalars, gives the value in backticks.
Answer invalidType(std::string_view kind) {
  return rejected(std::string(kPrefix) + "invalid type: " + std::string(kind) + ", expected a borrowed string");
}
// The expected rejection when there is no "name" member, which includes payloads that are not
// objects at all.
Answer missingKey() { return rejected(std::string(kPrefix) + "command greet missing required key name"); }

class GreetCall : public ::testing::TestWithParam<GreetCase> {};

TEST_P(GreetCall, AnswersAsTheTableSays) {
  AnswerLog log;
  auto call = trellis::testing::invocation("greet", GetParam().payload, log.responder());
  // The table must claim the call and answer it with exactly the row's expected answer.
  EXPECT_TRUE(commandTable()(call));
  ASSERT_TRUE(log.last().has_value());
  EXPECT_EQ(*log.last(), GetParam().expected);
}

// String names pass through unchanged, whether empty, padded, marked up or non-ASCII, and extra
// members are ignored. Bytes payloads, even empty ones, get their own text. Non-object payloads
// and a key that differs in case count as missing. Number texts keep the literal's spelling, so
// 2.0 stays `2.0` and 1e300 stays `1e300`; 18446744073709551615 is the largest unsigned 64-bit
// value.
INSTANTIATE_TEST_SUITE_P(
    Table, GreetCall,
    ::testing::Values(
        GreetCase{"plain", Json{{"name", "Ada"}}, greeting("Ada")},
        GreetCase{"empty_name", Json{{"name", ""}}, greeting("")},
        GreetCase{"blanks_kept", Json{{"name", " Ada "}}, greeting(" Ada ")},
        GreetCase{"markup_and_quotes", Json{{"name", "<b>\"x\"</b>"}}, greeting("<b>\"x\"</b>")},
        GreetCase{"non_ascii", Json{{"name", "Zo\xc3\xab \xf0\x9f\x8c\xb8"}}, greeting("Zo\xc3\xab \xf0\x9f\x8c\xb8")},
        GreetCase{"other_members_ignored", Json{{"name", "A"}, {"extra", 1}}, greeting("A")},
        GreetCase{"bytes", Bytes{1, 2, 3},
                  rejected(std::string(kPrefix) +
                           "command greet expected a value for key name but the IPC call used a bytes payload")},
        GreetCase{"empty_bytes", Bytes{},
                  rejected(std::string(kPrefix) +
                           "command greet expected a value for key name but the IPC call used a bytes payload")},
        GreetCase{"empty_object", Json::object(), missingKey()},
        GreetCase{"capital_key", Json{{"Name", "Ada"}}, missingKey()},
        GreetCase{"array", Json::array({"Ada"}), missingKey()},
        GreetCase{"text", Json("Ada"), missingKey()},
        GreetCase{"number", Json(5), missingKey()},
        GreetCase{"null_payload", Json(nullptr), missingKey()},
        GreetCase{"null", Json{{"name", nullptr}}, invalidType("null")},
        GreetCase{"true", Json{{"name", true}}, invalidType("boolean `true`")},
        GreetCase{"false", Json{{"name", false}}, invalidType("boolean `false`")},
        GreetCase{"integer", Json{{"name", 42}}, invalidType("integer `42`")},
        GreetCase{"negative_integer", Json{{"name", -7}}, invalidType("integer `-7`")},
        GreetCase{"largest_unsigned", Json::parse(R"({"name":18446744073709551615})"),
                  invalidType("integer `18446744073709551615`")},
        GreetCase{"float", Json{{"name", 1.5}}, invalidType("floating point `1.5`")},
        GreetCase{"tenth", Json::parse(R"({"name":0.1})"), invalidType("floating point `0.1`")},
        GreetCase{"huge", Json::parse(R"({"name":1e300})"), invalidType("floating point `1e300`")},
        GreetCase{"tiny", Json::parse(R"({"name":-2.5e-7})"), invalidType("floating point `-2.5e-7`")},
        GreetCase{"whole_float", Json::parse(R"({"name":2.0})"), invalidType("floating point `2.0`")},
        GreetCase{"sequence", Json{{"name", Json::array({1})}}, invalidType("sequence")},
        GreetCase{"map", Json{{"name", Json::object()}}, invalidType("map")}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(GreetTable, LeavesOtherNamesToTheBridge) {
  // These names differ by case, a trailing blank, a shorter or longer spelling, the facility form,
  // or emptiness. Each must return false and leave the responder unused.
  for (const char* name : {"Greet", "greet ", "gree", "greeting", "plugin:app|name", ""}) {
    AnswerLog log;
    auto call = trellis::testing::invocation(name, Json{{"name", "Ada"}}, log.responder());
    EXPECT_FALSE(commandTable()(call)) << name;
    EXPECT_FALSE(log.last().has_value()) << name;
  }
}

TEST(Greet, BuildsTheReply) {
  EXPECT_EQ(greet("Ada"), "Hello, Ada! You've been greeted from C++!");
  // The name is inserted as given, so an empty name leaves "Hello, !" with nothing between.
  EXPECT_EQ(greet(""), "Hello, ! You've been greeted from C++!");
}

TEST(GreetNameArgument, ReadsTheTextInPlace) {
  const Payload payload = Json{{"name", "Ada"}};
  const auto name = greetNameArgument(payload);
  ASSERT_TRUE(name.has_value());
  const auto& stored = std::get<Json>(payload)["name"].get_ref<const std::string&>();
  // Equal data pointers show the returned view points at the string stored in the payload, so the
  // payload must outlive the view.
  EXPECT_EQ(name->data(), stored.data());
}

}  // namespace
}  // namespace larkspan

/*
 * Checks the three argument readers, readOpenUrlArgs, readOpenPathArgs and readRevealArgs.
 * Table-driven parameterized tests give each reader payloads that must fail and compare the exact
 * error text, which in every listed case names the offending key and the command. Plain tests then
 * check what well-formed payloads read into. Each ErrorCase name becomes the gtest parameter name,
 * so names must be unique within a table and made only of letters, digits and underscores.
 */
#include <gtest/gtest.h>

#include <string>

#include "arguments.hpp"

namespace opener {
namespace {

using trellis::Json;

// One failing input: its test name, the payload handed to the reader, and the full error text the
// reader must return.
struct ErrorCase {
  const char* name;
  trellis::Payload payload;
  std::string expected;
};

// Lets the tables below write payloads as JSON text. The Payload is built from the parsed value.
trellis::Payload json(const char* text) { return Json::parse(text); }

// Cases for open_url. A payload that is not an object reads as a missing key, just as an empty
// object does, while a bytes payload gets its own message. Wrong types are named in the message,
// and a NUL inside the text is refused even though the type is right. A wrong-typed optional
// "with" is reported under its own key, not under `url`.
const ErrorCase kOpenUrlErrors[] = {
    {"missing_url", json(R"({})"), "invalid args `url` for command `open_url`: command open_url missing required key url"},
    {"not_an_object", json(R"("https://x")"),
     "invalid args `url` for command `open_url`: command open_url missing required key url"},
    {"bytes", trellis::Bytes{1, 2, 3},
     "invalid args `url` for command `open_url`: command open_url expected a value for key url but the IPC call used "
     "a bytes payload"},
    {"url_null", json(R"({"url":null})"), "invalid args `url` for command `open_url`: invalid type: null, expected a string"},
    {"url_integer", json(R"({"url":42})"),
     "invalid args `url` for command `open_url`: invalid type: integer `42`, expected a string"},
    {"url_float", json(R"({"url":1.5})"),
     "invalid args `url` for command `open_url`: invalid type: floating point `1.5`, expected a string"},
    {"url_boolean", json(R"({"url":true})"),
     "invalid args `url` for command `open_url`: invalid type: boolean `true`, expected a string"},
    {"url_list", json(R"({"url":["https://x"]})"),
     "invalid args `url` for command `open_url`: invalid type: sequence, expected a string"},
    {"url_map", json(R"({"url":{}})"), "invalid args `url` for command `open_url`: invalid type: map, expected a string"},
    {"url_with_nul", json(R"({"url":"https://a\u0000b"})"),
     "invalid args `url` for command `open_url`: the text contains a NUL character"},
    {"with_integer", json(R"({"url":"https://x","with":7})"),
     "invalid args `with` for command `open_url`: invalid type: integer `7`, expected a string"},
};

// open_path cases. A "url" key does not stand in for "path", and an empty string is refused even
// though it is a string.
const ErrorCase kOpenPathErrors[] = {
    {"missing_path", json(R"({"url":"/tmp"})"),
     "invalid args `path` for command `open_path`: command open_path missing required key path"},
    {"path_empty", json(R"({"path":""})"), "invalid args `path` for command `open_path`: expected a non-empty string"},
    {"path_list", json(R"({"path":["/tmp"]})"),
     "invalid args `path` for command `open_path`: invalid type: sequence, expected a string"},
    {"with_map", json(R"({"path":"/tmp","with":{}})"),
     "invalid args `with` for command `open_path`: invalid type: map, expected a string"},
};

// reveal_item_in_dir cases. "paths" takes a string or a list. An empty list, a null element or an
// empty element each fail, and element problems are reported under the key `paths`. Even an empty
// bytes payload counts as bytes.
const ErrorCase kRevealErrors[] = {
    {"missing_paths", json(R"({"path":"/tmp"})"),
     "invalid args `paths` for command `reveal_item_in_dir`: command reveal_item_in_dir missing required key paths"},
    {"empty_list", json(R"({"paths":[]})"),
     "invalid args `paths` for command `reveal_item_in_dir`: expected at least one path"},
    {"paths_integer", json(R"({"paths":3})"),
     "invalid args `paths` for command `reveal_item_in_dir`: invalid type: integer `3`, expected a string or a sequence "
     "of strings"},
    {"element_null", json(R"({"paths":["/tmp",null]})"),
     "invalid args `paths` for command `reveal_item_in_dir`: invalid type: null, expected a string"},
    {"element_empty", json(R"({"paths":[""]})"),
     "invalid args `paths` for command `reveal_item_in_dir`: expected a non-empty string"},
    {"bytes", trellis::Bytes{},
     "invalid args `paths` for command `reveal_item_in_dir`: command reveal_item_in_dir expected a value for key "
     "paths but the IPC call used a bytes payload"},
};

// Runs one reader on the case's payload. ASSERT_FALSE stops the test before error() would be read
// from a successful result.
template <typename Read>
void expectError(const ErrorCase& c, Read read) {
  const auto result = read(c.payload);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), c.expected);
}

// Each table gets its own fixture, so the failures of the three readers show up as separate
// suites.
class OpenUrlArgumentErrors : public ::testing::TestWithParam<ErrorCase> {};
TEST_P(OpenUrlArgumentErrors, NameTheKeyAndTheProblem) { expectError(GetParam(), readOpenUrlArgs); }
// The generator appends the case name to the test name, e.g.
// Cases/OpenUrlArgumentErrors.NameTheKeyAndTheProblem/url_null.
INSTANTIATE_TEST_SUITE_P(Cases, OpenUrlArgumentErrors, ::testing::ValuesIn(kOpenUrlErrors),
                         [](const auto& info) { return std::string(info.param.name); });

class OpenPathArgumentErrors : public ::testing::TestWithParam<ErrorCase> {};
TEST_P(OpenPathArgumentErrors, NameTheKeyAndTheProblem) { expectError(GetParam(), readOpenPathArgs); }
INSTANTIATE_TEST_SUITE_P(Cases, OpenPathArgumentErrors, ::testing::ValuesIn(kOpenPathErrors),
                         [](const auto& info) { return std::string(info.param.name); });

class RevealArgumentErrors : public ::testing::TestWithParam<ErrorCase> {};
TEST_P(RevealArgumentErrors, NameTheKeyAndTheProblem) { expectError(GetParam(), readRevealArgs); }
INSTANTIATE_TEST_SUITE_P(Cases, RevealArgumentErrors, ::testing::ValuesIn(kRevealErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// The address comes back byte for byte, including a space, a newline and quotes, so the reader
// neither trims nor unescapes it. A null "with" counts as no program, and an unknown key such as
// "extra" is ignored.
TEST(Arguments, OpenUrlReadsTheAddressAsSentAndTheOptionalProgram) {
  const auto plain = readOpenUrlArgs(json(R"({"url":"https://a b/\n\"q\""})"));
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->url, "https://a b/\n\"q\"");
  EXPECT_FALSE(plain->with.has_value());

  const auto nullProgram = readOpenUrlArgs(json(R"({"url":"tel:1","with":null})"));
  ASSERT_TRUE(nullProgram.has_value());
  EXPECT_FALSE(nullProgram->with.has_value());

  const auto named = readOpenUrlArgs(json(R"({"url":"tel:1","with":"dialer","extra":1})"));
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(named->with, std::optional<std::string>("dialer"));
}

TEST(Arguments, OpenPathReadsPathAndProgram) {
  const auto args = readOpenPathArgs(json(R"({"path":"/tmp/a b.txt","with":"editor"})"));
  ASSERT_TRUE(args.has_value());
  EXPECT_EQ(args->path, "/tmp/a b.txt");
  EXPECT_EQ(args->with, std::optional<std::string>("editor"));
}

// A single string is taken as a one-element list. A list keeps its order and any spaces inside
// paths.
TEST(Arguments, RevealTakesOnePathOrAList) {
  const auto single = readRevealArgs(json(R"({"paths":"/tmp/a"})"));
  ASSERT_TRUE(single.has_value());
  EXPECT_EQ(single->paths, std::vector<std::string>{"/tmp/a"});

  const auto list = readRevealArgs(json(R"({"paths":["/tmp/a","/tmp/b c"]})"));
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->paths, (std::vector<std::string>{"/tmp/a", "/tmp/b c"}));
}

}  // namespace
}  // namespace opener

/*
 * Table-driven checks for four label helpers: displayLabel strips ampersand access-key markers,
 * trimWhiteSpace trims white space at both ends, appNameLabel joins a word with an optional app
 * name, and isUsableLabelText accepts only well-formed UTF-8 without NUL. Each table row pairs an
 * input with its expected result, and a failing row prints its input so it can be found.
 */
#include "trellis/menu/label.hpp"

#include <gtest/gtest.h>

namespace trellis::menu {
namespace {

// One row: the label as stored, with its markers, and the text the user should see.
struct DisplayCase {
  std::string_view stored;
  std::string_view shown;
};

TEST(DisplayLabel, RemovesAccessKeyMarkersAndKeepsDoubledAmpersands) {
  // Doubled ampersands become one literal "&" and a lone one is dropped, so "A&&&B" yields "&"
  // from the pair, drops the third "&" before B and gives "A&B", while "&&&" gives "&" because the
  // last marker has nothing after it.
  const DisplayCase cases[] = {
      {"&Copy", "Copy"},
      {"Cu&t", "Cut"},
      {"Select &All", "Select All"},
      {"C&lose Window", "Close Window"},
      {"Undo", "Undo"},
      {"", ""},
      {"&", ""},
      {"&&", "&"},
      {"A&&B", "A&B"},
      {"A&&&B", "A&B"},
      {"A&&&&B", "A&&B"},
      {"trailing&", "trailing"},
      {"&&&", "&"},
      {"Caf\xC3\xA9 &Bar", "Caf\xC3\xA9 Bar"},
  };
  // The stored text is streamed into the message because the loop shares one assertion for every
  // row.
  for (const auto& c : cases) EXPECT_EQ(displayLabel(c.stored), c.shown) << "stored: \"" << c.stored << '"';
}

struct TrimCase {
  std::string_view text;
  std::string_view trimmed;
};

// Runs of spaces inside the text survive, and trimming stops at the first byte from either end
// that is not white space, including a malformed byte.
TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  const TrimCase cases[] = {
      {"", ""},
      {"   ", ""},
      {"  Name  ", "Name"},
      {"\t\nName\r\v\f", "Name"},
      {"A   B", "A   B"},
      {"\xC2\xA0Name\xC2\xA0", "Name"},                  // no-break space
      {"\xE3\x80\x80Name\xE2\x80\x83", "Name"},          // ideographic space, em space
      {"Name\xE2\x80\x8B", "Name\xE2\x80\x8B"},          // zero-width space is not white space
      {"Name \xFF", "Name \xFF"},                        // a broken end stays as it is
      {"\x80 Name", "\x80 Name"},
  };
  for (const auto& c : cases) EXPECT_EQ(trimWhiteSpace(c.text), c.trimmed) << "text: \"" << c.text << '"';
}

// appName is optional, and no name, an empty name and an all-blank name all give the bare word.
struct AppNameCase {
  std::string_view word;
  std::optional<std::string> appName;
  std::string_view label;
};

// Trace for the fifth row: "About" plus a space plus "  Name  " is "About   Name  ", and trimming
// only the ends of that whole string leaves three inner spaces.
TEST(AppNameLabel, JoinsWordAndNameAndTrimsTheResult) {
  const AppNameCase cases[] = {
      {"About", "Larkspan", "About Larkspan"},
      {"Quit", std::nullopt, "Quit"},
      {"Hide", "", "Hide"},
      {"Hide", "   ", "Hide"},
      {"About", "  Name  ", "About   Name"},  // only the ends of the whole label are trimmed
      {"Quit", "A&B", "Quit A&B"},          // markers stay in the stored label
  };
  for (const auto& c : cases)
    EXPECT_EQ(appNameLabel(c.word, c.appName), c.label) << c.word << " + " << c.appName.value_or("(none)");
}

struct UsableCase {
  std::string_view text;
  bool usable;
};

TEST(IsUsableLabelText, AcceptsWellFormedUtf8WithoutNul) {
  using namespace std::string_view_literals;
  const UsableCase cases[] = {
      {"", true},
      {"Larkspan", true},
      {"Caf\xC3\xA9", true},
      {"\xF0\x9F\x8C\xB8 Blossom", true},
      {"A\0B"sv, false},
      {"\xFF", false},
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\x80", false},              // stray continuation byte
  };
  // A false result is expected for text cut short, overlong forms, surrogates, code points past
  // the top of Unicode and stray continuation bytes.
  for (const auto& c : cases) EXPECT_EQ(isUsableLabelText(c.text), c.usable) << "text: \"" << c.text << '"';
}

}  // namespace
}  // namespace trellis::menu

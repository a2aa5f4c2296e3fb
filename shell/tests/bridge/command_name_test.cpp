/*
 * Checks splitCommandName against a table. Names that begin with the exact, case-sensitive prefix
 * "plugin:" become a FacilityCall, split at the first '|'. Every other name becomes an
 * ApplicationCall that holds the whole name unchanged.
 */
#include <gtest/gtest.h>

#include "trellis/bridge/command_name.hpp"

namespace trellis::bridge {
namespace {

// One row: the raw command name and the CallTarget variant it must split into.
struct SplitCase {
  std::string_view name;
  CallTarget expected;
};

class SplitCommandName : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandName, FindsFacilityAndCommand) {
  // The name is streamed on failure, so the failing row shows in the output.
  EXPECT_EQ(splitCommandName(GetParam().name), GetParam().expected) << GetParam().name;
}

// The rows cover these cases. A missing or trailing bar leaves the command empty, and a leading
// bar leaves the facility empty. With extra bars, only the first two parts are kept. A prefix that
// differs in case or lacks the colon stays an application call.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommandName,
    ::testing::Values(SplitCase{"plugin:window|title", FacilityCall{"window", "title"}},
                      SplitCase{"plugin:opener|open_url", FacilityCall{"opener", "open_url"}},
                      SplitCase{"plugin:window", FacilityCall{"window", ""}},
                      SplitCase{"plugin:window|", FacilityCall{"window", ""}},
                      SplitCase{"plugin:|title", FacilityCall{"", "title"}},
                      SplitCase{"plugin:a|b|c", FacilityCall{"a", "b"}},
                      SplitCase{"plugin:", FacilityCall{"", ""}},
                      SplitCase{"plugin:__TRELLIS_CHANNEL__|fetch", FacilityCall{"__TRELLIS_CHANNEL__", "fetch"}},
                      SplitCase{"greet", ApplicationCall{"greet"}},
                      SplitCase{"Plugin:window|title", ApplicationCall{"Plugin:window|title"}},
                      SplitCase{"plugin", ApplicationCall{"plugin"}}));

}  // namespace
}  // namespace trellis::bridge

// The real system handler against the stand-in desktop: whatever the address
// looks like, the handler's program receives it as exactly one argument.
#include <gtest/gtest.h>

#include "stand_in_desktop.hpp"
#include "system_handler.hpp"

namespace opener {
namespace {

using testing::StandInDesktop;
using Launch = std::vector<std::string>;
using namespace std::chrono_literals;

// Fixture for the launch tests. SetUp empties the launch record, and the member initializer gives
// each test a fresh handler from makeSystemHandler.
class Launching : public ::testing::Test {
 protected:
  void SetUp() override { desktop().clearLaunches(); }
  static StandInDesktop& desktop() { return StandInDesktop::get(); }

  // Runs one launch and returns the arguments the program received.
  std::optional<Launch> onlyLaunch() {
    // Gives nullopt when no launch is recorded within the default timeout of waitForLaunches; a
    // second launch is not waited for, so the size check below catches only extras already
    // recorded.
    if (!desktop().waitForLaunches(1)) return std::nullopt;
    const auto launches = desktop().launches();
    // Two or more records yield nullopt, so the comparison with a single expected launch fails.
    if (launches.size() != 1) return std::nullopt;
    return launches.front();
  }

  std::unique_ptr<SystemHandler> handler_ = makeSystemHandler();
};

struct AddressCase {
  const char* name;
  std::string url;
};

// Each address would change under a shell or a word split: spaces, quotes, command substitution, a
// newline, "--" right after the scheme, percent escapes that must stay encoded, and a path of 32 *
// 1024 = 32768 characters.
const AddressCase kAddresses[] = {
    {"plain_https", "https://example.com/"},
    {"http_with_query", "http://example.com/a?b=c&d=e#f"},
    {"mailto", "mailto:someone@example.com?subject=Hello there"},
    {"tel", "tel:+44 20 7946 0000"},
    {"spaces", "https://example.com/a b  c"},
    {"quotes", "https://example.com/'single'\"double\"`back`"},
    {"shell_characters", "https://example.com/$(touch /tmp/x);|&<>*?~"},
    {"newline", "https://example.com/first\nsecond"},
    {"option_after_scheme", "https://--foo"},
    {"percent_escapes", "https://example.com/%20%0A%25"},
    {"long", "https://example.com/" + std::string(32 * 1024, 'q')},
};

class DefaultHandlerLaunch : public Launching, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(DefaultHandlerLaunch, ReceivesTheAddressAsOneArgument) {
  const std::string& url = GetParam().url;
  const auto opened = handler_->openUrl(url, std::nullopt);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  // The default entry's Exec line puts its tag first, so a correct launch is exactly {tag, url};
  // any splitting of the address would add elements.
  EXPECT_EQ(onlyLaunch(), (Launch{StandInDesktop::kDefaultTag, url}));
}

// The case name becomes the test name's suffix, which is why the names use only letters and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DefaultHandlerLaunch, ::testing::ValuesIn(kAddresses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Launching, TextsWithoutASchemeAreNeverLaunched) {
  // Options, an absolute path, the empty text and "://x" with its empty scheme must all be refused
  // before any launch, each with the same message shape.
  for (const char* text : {"--foo", "-e x", "/etc/passwd", "", "://x"}) {
    const auto opened = handler_->openUrl(text, std::nullopt);
    ASSERT_FALSE(opened.has_value()) << text;
    EXPECT_EQ(opened.error(), "Failed to open url " + std::string(text) + ": not an absolute URL");
  }
  // Gives a wrongly started launch up to 300 ms to appear; the result is ignored because the check
  // below is that nothing came.
  desktop().waitForLaunches(1, 300ms);
  EXPECT_TRUE(desktop().launches().empty());
}

TEST_F(Launching, ANamedApplicationReceivesTheAddress) {
  const std::string url = "https://example.com/a b";
  // kOtherAppId names the second desktop entry, whose Exec line passes kOtherTag in place of the
  // default tag.
  const auto opened = handler_->openUrl(url, StandInDesktop::kOtherAppId);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(onlyLaunch(), (Launch{StandInDesktop::kOtherTag, url}));
}

TEST_F(Launching, AProgramOnPathReceivesTheAddressWithoutAShell) {
  const std::string url = "https://example.com/$(id) `id` ; id";
  // The recorder program adds no tag, so the expected launch is the address alone, with "$(id)",
  // backticks and ";" unexpanded.
  const auto opened = handler_->openUrl(url, StandInDesktop::kRecorderProgram);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(onlyLaunch(), (Launch{url}));
}

TEST_F(Launching, AnUnknownProgramIsAClearError) {
  const auto opened = handler_->openUrl("https://example.com/", "no-such-program-anywhere");
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), "Failed to open url https://example.com/: no program named no-such-program-anywhere");
}

TEST_F(Launching, OpenPathUsesTheDefaultHandlerOfTheFileType) {
  const std::string folder = desktop().makeFolder("open path");
  // The name begins with "-e" and holds quotes, so it would be read as an option or split if it
  // passed through a shell.
  const std::string file = desktop().writeFile(folder, "-e notes 'q'.txt", "plain text\n");
  const auto opened = handler_->openPath(file, std::nullopt);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  const auto launch = onlyLaunch();
  ASSERT_TRUE(launch.has_value());
  ASSERT_EQ(launch->size(), 2u);
  EXPECT_EQ((*launch)[0], StandInDesktop::kDefaultTag);
  // For a local file GIO hands the handler the path itself, as one argument.
  EXPECT_EQ((*launch)[1], file);
}

TEST_F(Launching, OpenPathOfAFolder) {
  const std::string folder = desktop().makeFolder("a folder");
  const auto opened = handler_->openPath(folder, std::nullopt);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(onlyLaunch(), (Launch{StandInDesktop::kDefaultTag, folder}));
}

TEST_F(Launching, OpenPathWithAProgramOnPathGetsTheAbsolutePath) {
  const std::string folder = desktop().makeFolder("with program");
  // Relative, "--foo.txt" would look like an option; the expected argument is the absolute path
  // that writeFile returns.
  const std::string file = desktop().writeFile(folder, "--foo.txt");
  const auto opened = handler_->openPath(file, StandInDesktop::kRecorderProgram);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(onlyLaunch(), (Launch{file}));
}

TEST_F(Launching, OpenPathOfAMissingFileFails) {
  // root is a fresh temporary folder in which no test creates missing.txt; only the message prefix
  // is checked, since this test does not fix the text after it.
  const auto opened = handler_->openPath(desktop().root() + "/missing.txt", std::nullopt);
  ASSERT_FALSE(opened.has_value());
  EXPECT_TRUE(opened.error().starts_with("Failed to open path " + desktop().root() + "/missing.txt: "))
      << opened.error();
}

}  // namespace
}  // namespace opener

// reveal_item_in_dir through the real system handler: the file manager on a
// private session bus gets file:// URIs; without one (or when it fails) the
// containing folder opens with its default handler.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include "file_manager.hpp"
#include "stand_in_desktop.hpp"
#include "system_handler.hpp"

namespace opener {
namespace {

using testing::FileManagerStandIn;
using testing::StandInDesktop;
using namespace std::chrono_literals;

// Fixture for the reveal tests. Tests that need a file manager create a FileManagerStandIn on the
// private bus themselves; the others run with none present.
class Revealing : public ::testing::Test {
 protected:
  void SetUp() override { desktop().clearLaunches(); }
  static StandInDesktop& desktop() { return StandInDesktop::get(); }

  // Reveals and runs the main loop until the handler answers.
  std::optional<Outcome> reveal(std::vector<std::string> paths) {
    std::optional<Outcome> outcome;
    // The callback writes the local outcome through a reference, so the loop below keeps reveal
    // from returning until it has run or the deadline passes.
    handler_->revealItems(std::move(paths), [&outcome](Outcome result) { outcome = std::move(result); });
    // Ten seconds on the monotonic clock, in microseconds: 10 * 1,000,000.
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!outcome && g_get_monotonic_time() < deadline) {
      // A non-blocking iteration returns FALSE when it dispatched nothing; the 1 ms sleep then
      // avoids a busy spin.
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    return outcome;
  }

  // Plain concatenation with no escaping; the test that uses it reveals "report.txt" in
  // "reveal-one", which need none.
  std::string uriOf(const std::string& path) { return "file://" + path; }

  std::unique_ptr<SystemHandler> handler_ = makeSystemHandler();
};

TEST_F(Revealing, TheFileManagerGetsOneUri) {
  FileManagerStandIn fileManager;
  ASSERT_TRUE(fileManager.ready());
  const std::string folder = desktop().makeFolder("reveal-one");
  const std::string file = desktop().writeFile(folder, "report.txt");
  const auto outcome = reveal({file});
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->has_value()) << outcome->error();
  // Exactly one call carrying one URI, and no launch, shows that the folder fallback was not
  // taken.
  EXPECT_EQ(fileManager.shownItems(), (std::vector<std::vector<std::string>>{{uriOf(file)}}));
  EXPECT_TRUE(desktop().launches().empty());
}

TEST_F(Revealing, TheFileManagerGetsEveryItemEscaped) {
  FileManagerStandIn fileManager;
  ASSERT_TRUE(fileManager.ready());
  const std::string folder = desktop().makeFolder("reveal-many");
  const std::string first = desktop().writeFile(folder, "a b.txt");
  const std::string second = desktop().writeFile(folder, "#100%.txt");
  const auto outcome = reveal({first, second, folder});
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->has_value()) << outcome->error();
  // Expected escaping: a space becomes %20, "#" becomes %23 and "%" becomes %25; the folder itself
  // is listed without a trailing slash.
  const std::string base = "file://" + desktop().root() + "/files/reveal-many";
  EXPECT_EQ(fileManager.shownItems(),
            (std::vector<std::vector<std::string>>{{base + "/a%20b.txt", base + "/%23100%25.txt", base}}));
}

TEST_F(Revealing, AMissingItemIsAnErrorAndShowsNothing) {
  FileManagerStandIn fileManager;
  ASSERT_TRUE(fileManager.ready());
  // The error is expected to quote the path as given, spaces unescaped, and the file manager must
  // not have been called.
  const std::string missing = desktop().root() + "/no such file";
  const auto outcome = reveal({missing});
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(outcome->has_value());
  EXPECT_EQ(outcome->error(), "Failed to reveal " + missing + ": no such file or folder");
  EXPECT_TRUE(fileManager.shownItems().empty());
}

TEST_F(Revealing, WithoutAFileManagerTheFolderOpens) {
  const std::string folder = desktop().makeFolder("reveal fallback");
  const std::string first = desktop().writeFile(folder, "one.txt");
  const std::string second = desktop().writeFile(folder, "two.txt");
  const auto outcome = reveal({first, second});
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->has_value()) << outcome->error();
  ASSERT_TRUE(desktop().waitForLaunches(1));
  // After the first launch, waits up to 300 ms more for a second one that must not come, so a
  // duplicate folder launch would show in the comparison.
  desktop().waitForLaunches(2, 300ms);
  // Both items share one folder, which opens once.
  EXPECT_EQ(desktop().launches(),
            (std::vector<std::vector<std::string>>{{StandInDesktop::kDefaultTag, folder}}));
}

TEST_F(Revealing, AFailingFileManagerFallsBackToTheFolder) {
  FileManagerStandIn fileManager(/*fail=*/true);
  ASSERT_TRUE(fileManager.ready());
  const std::string folder = desktop().makeFolder("reveal-refused");
  const std::string file = desktop().writeFile(folder, "x.txt");
  const auto outcome = reveal({file});
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->has_value()) << outcome->error();
  ASSERT_TRUE(desktop().waitForLaunches(1));
  EXPECT_EQ(desktop().launches(),
            (std::vector<std::vector<std::string>>{{StandInDesktop::kDefaultTag, folder}}));
}

}  // namespace
}  // namespace opener

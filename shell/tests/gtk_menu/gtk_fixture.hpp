// Shared set-up for tests that open real GTK windows.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace trellis::gtk::testing_support {

class GtkTest : public ::testing::Test {
 protected:
  // Opens the display once per suite. The result is stored rather than asserted here so that each
  // test reports the failure itself.
  static void SetUpTestSuite() { displayOpened_ = gtk_init_check(nullptr, nullptr); }

  void SetUp() override { ASSERT_TRUE(displayOpened_) << "these tests need a display (run them under xvfb-run)"; }

  // Runs the main loop until `done` holds or the time is up; returns `done()`.
  static bool iterateUntil(const std::function<bool()>& done,
                           std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      // Runs one non-blocking iteration; when nothing was pending it sleeps 1 ms instead of
      // spinning.
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    // Checks once more, so a condition that became true right at the deadline still counts.
    return done();
  }

  static void collectLabelTexts(GtkWidget* widget, std::vector<std::string>& texts) {
    if (GTK_IS_LABEL(widget)) texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    // forall, unlike foreach, also visits internal children, so labels built into composite
    // widgets such as the about dialog are found.
    if (GTK_IS_CONTAINER(widget))
      gtk_container_forall(
          GTK_CONTAINER(widget),
          [](GtkWidget* child, gpointer data) {
            collectLabelTexts(child, *static_cast<std::vector<std::string>*>(data));
          },
          &texts);
  }

 private:
  static inline bool displayOpened_ = false;
};

}  // namespace trellis::gtk::testing_support

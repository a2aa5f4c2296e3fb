#include "about_dialog.hpp"

#include <algorithm>

#include "gtk_fixture.hpp"

namespace trellis::gtk {
namespace {

// Collects every toplevel that is an about dialog. The GList from GTK is freed here, but the
// windows in it are not referenced, so the pointers stay valid only while the dialogs exist.
std::vector<GtkAboutDialog*> openAboutDialogs() {
  std::vector<GtkAboutDialog*> dialogs;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* node = toplevels; node; node = node->next)
    if (GTK_IS_ABOUT_DIALOG(node->data)) dialogs.push_back(GTK_ABOUT_DIALOG(node->data));
  g_list_free(toplevels);
  return dialogs;
}

bool anyTextContains(const std::vector<std::string>& texts, std::string_view part) {
  return std::ranges::any_of(texts, [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

class AboutDialogTest : public testing_support::GtkTest {
 protected:
  void SetUp() override {
    GtkTest::SetUp();
    // If the base class found no display, GTK is unusable, so no parent window is made.
    if (HasFatalFailure()) return;
    parent_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  }
  void TearDown() override {
    for (GtkAboutDialog* dialog : openAboutDialogs()) gtk_widget_destroy(GTK_WIDGET(dialog));
    if (parent_) gtk_widget_destroy(parent_);
  }

  GtkAboutDialog* showAndFind(const menu::AboutRecord& record) {
    showAboutDialog(GTK_WINDOW(parent_), record);
    // Waits until the first about dialog is mapped, so the checks run on a dialog that is really
    // on screen. The function returns null unless exactly one dialog is open.
    iterateUntil([] { return !openAboutDialogs().empty() && gtk_widget_get_mapped(GTK_WIDGET(openAboutDialogs()[0])); });
    const auto dialogs = openAboutDialogs();
    return dialogs.size() == 1 ? dialogs[0] : nullptr;
  }

  std::vector<std::string> shownTexts(GtkAboutDialog* dialog) {
    std::vector<std::string> texts;
    collectLabelTexts(GTK_WIDGET(dialog), texts);
    return texts;
  }

  GtkWidget* parent_ = nullptr;
};

const menu::AboutRecord kWithPublisherOnly{
    .name = "Larkspan", .version = "0.1.1", .copyright = std::nullopt,
    .authors = std::vector<std::string>{"Larkspan Publishing Ltd"}};

TEST_F(AboutDialogTest, ShowsNameAndVersionButNeverTheAuthors) {
  GtkAboutDialog* dialog = showAndFind(kWithPublisherOnly);
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(gtk_about_dialog_get_program_name(dialog), "Larkspan");
  EXPECT_STREQ(gtk_about_dialog_get_version(dialog), "0.1.1");
  EXPECT_EQ(gtk_about_dialog_get_copyright(dialog), nullptr);
  EXPECT_EQ(gtk_about_dialog_get_authors(dialog), nullptr);
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(parent_));

  const auto texts = shownTexts(dialog);
  EXPECT_TRUE(anyTextContains(texts, "Larkspan"));
  EXPECT_TRUE(anyTextContains(texts, "0.1.1"));
  EXPECT_FALSE(anyTextContains(texts, "Publishing"));
}

TEST_F(AboutDialogTest, ShowsTheCopyrightLineOnlyWhenTheRecordHasOne) {
  menu::AboutRecord record = kWithPublisherOnly;
  record.copyright = "Copyright 2024 Larkspan";
  GtkAboutDialog* dialog = showAndFind(record);
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(gtk_about_dialog_get_copyright(dialog), "Copyright 2024 Larkspan");
  EXPECT_TRUE(anyTextContains(shownTexts(dialog), "Copyright 2024 Larkspan"));
  EXPECT_FALSE(anyTextContains(shownTexts(dialog), "Publishing"));
}

TEST_F(AboutDialogTest, ShowingItAgainReusesTheOpenDialog) {
  GtkAboutDialog* first = showAndFind(kWithPublisherOnly);
  ASSERT_NE(first, nullptr);
  menu::AboutRecord changed = kWithPublisherOnly;
  changed.version = "0.2.0-beta.1+build.5";
  GtkAboutDialog* second = showAndFind(changed);
  EXPECT_EQ(second, first);
  EXPECT_STREQ(gtk_about_dialog_get_version(second), "0.2.0-beta.1+build.5");
}

TEST_F(AboutDialogTest, ClosingItLetsANewOneOpen) {
  GtkAboutDialog* first = showAndFind(kWithPublisherOnly);
  ASSERT_NE(first, nullptr);
  // Simulates closing the window; the wait below checks that the dialog then goes away by itself.
  gtk_dialog_response(GTK_DIALOG(first), GTK_RESPONSE_DELETE_EVENT);
  ASSERT_TRUE(iterateUntil([] { return openAboutDialogs().empty(); }));
  EXPECT_NE(showAndFind(kWithPublisherOnly), nullptr);
}

TEST_F(AboutDialogTest, PresenterShowsItsRecordOverTheCurrentParent) {
  GtkWindow* currentParent = GTK_WINDOW(parent_);
  AboutDialogPresenter presenter(kWithPublisherOnly, [&] { return currentParent; });
  presenter.showAbout();
  ASSERT_TRUE(iterateUntil([] { return openAboutDialogs().size() == 1; }));
  GtkAboutDialog* dialog = openAboutDialogs()[0];
  EXPECT_STREQ(gtk_about_dialog_get_program_name(dialog), "Larkspan");
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), currentParent);
}

}  // namespace
}  // namespace trellis::gtk

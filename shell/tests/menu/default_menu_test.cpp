/*
 * Checks buildDefaultMenu and aboutRecordFor against a sample package. The model is flattened into
 * one Row per heading or entry, so the whole bar is compared in a single equality, and a PrintTo
 * shows readable rows on mismatch. Further tests cover finding the Window and Help submenus by
 * identifier and how the caller's application name appears in About, Hide and Quit. They also
 * cover errors for names that are not valid text and which bundle fields reach the about record.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

#include "trellis/menu/menu.hpp"

namespace trellis::menu {
namespace {

using enum StandardItem;

PackageIdentity larkspanPackage() {
  return PackageIdentity{
      .name = "Larkspan",
      .version = SemVer{.major = 0, .minor = 1, .patch = 1, .pre = {}, .build = {}},
      .authors = "you",
      .description = "A Trellis app",
      .packageName = "larkspan-desktop",
  };
}

// One line of the menu bar: a submenu heading (no kind) or one of its entries.
struct Row {
  // The defaults let headings and entries leave unused fields empty, and the defaulted == compares
  // every field.
  std::string submenu = {};
  std::optional<std::string> id = {};  // headings only
  std::optional<StandardItem> kind = {};
  std::string stored = {};
  std::string shown = {};
  std::string shortcut = {};  // written as on macOS: "^" Control, "~" Option, "+" Shift, "@" Command
  std::string selector = {};

  bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.submenu << " | " << row.id.value_or("-") << " | "
       << (row.kind ? std::string(infoFor(*row.kind).name) : "(heading)") << " | \"" << row.stored << "\" | \""
       << row.shown << "\" | " << row.shortcut << " | " << row.selector;
}

// Writes the modifiers in the fixed order ^ ~ + @ and then the key, so command plus shift on 'z'
// becomes "+@z".
std::string writeShortcut(const std::optional<Shortcut>& shortcut) {
  if (!shortcut) return "";
  std::string text;
  if (shortcut->modifiers.control) text += '^';
  if (shortcut->modifiers.option) text += '~';
  if (shortcut->modifiers.shift) text += '+';
  if (shortcut->modifiers.command) text += '@';
  return text + shortcut->key;
}

std::vector<Row> rowsOf(const Menu& menu) {
  std::vector<Row> rows;
  for (const Submenu& submenu : menu.submenus) {
    // A heading row has no kind, and its stored and shown text are both the title.
    rows.push_back(Row{.submenu = submenu.title, .id = submenu.id, .stored = submenu.title, .shown = submenu.title});
    for (const Item& item : submenu.entries)
      rows.push_back(Row{.submenu = submenu.title,
                         .kind = item.kind,
                         .stored = item.label,
                         .shown = item.shownLabel(),
                         .shortcut = writeShortcut(item.shortcut),
                         .selector = std::string(item.selector)});
  }
  return rows;
}

// Copied into strings so they can fill Row's optional id field.
const std::string kWindowId(kWindowSubmenuId);
const std::string kHelpId(kHelpSubmenuId);

TEST(DefaultMenu, MatchesTheMenuBarLeftToRight) {
  // Unlike the GTK bar, the model keeps Services and Hide Others. Only the Window and Help
  // headings carry an id, and Help has no entries.
  const std::vector<Row> expected = {
      {"Larkspan", std::nullopt, std::nullopt, "Larkspan", "Larkspan", "", ""},
      {"Larkspan", std::nullopt, About, "About Larkspan", "About Larkspan", "", ""},
      {"Larkspan", std::nullopt, Separator, "", "", "", ""},
      {"Larkspan", std::nullopt, Services, "Services", "Services", "", ""},
      {"Larkspan", std::nullopt, Separator, "", "", "", ""},
      {"Larkspan", std::nullopt, Hide, "Hide Larkspan", "Hide Larkspan", "@h", "hide:"},
      {"Larkspan", std::nullopt, HideOthers, "Hide Others", "Hide Others", "~@h", "hideOtherApplications:"},
      {"Larkspan", std::nullopt, Separator, "", "", "", ""},
      {"Larkspan", std::nullopt, Quit, "Quit Larkspan", "Quit Larkspan", "@q", "terminate:"},
      {"File", std::nullopt, std::nullopt, "File", "File", "", ""},
      {"File", std::nullopt, CloseWindow, "C&lose Window", "Close Window", "@w", "performClose:"},
      {"Edit", std::nullopt, std::nullopt, "Edit", "Edit", "", ""},
      {"Edit", std::nullopt, Undo, "Undo", "Undo", "@z", "undo:"},
      {"Edit", std::nullopt, Redo, "Redo", "Redo", "+@z", "redo:"},
      {"Edit", std::nullopt, Separator, "", "", "", ""},
      {"Edit", std::nullopt, Cut, "Cu&t", "Cut", "@x", "cut:"},
      {"Edit", std::nullopt, Copy, "&Copy", "Copy", "@c", "copy:"},
      {"Edit", std::nullopt, Paste, "&Paste", "Paste", "@v", "paste:"},
      {"Edit", std::nullopt, SelectAll, "Select &All", "Select All", "@a", "selectAll:"},
      {"View", std::nullopt, std::nullopt, "View", "View", "", ""},
      {"View", std::nullopt, Fullscreen, "Toggle Full Screen", "Toggle Full Screen", "^@f", "toggleFullScreen:"},
      {"Window", kWindowId, std::nullopt, "Window", "Window", "", ""},
      {"Window", std::nullopt, Minimize, "&Minimize", "Minimize", "@m", "performMiniaturize:"},
      {"Window", std::nullopt, Maximize, "Zoom", "Zoom", "", "performZoom:"},
      {"Window", std::nullopt, Separator, "", "", "", ""},
      {"Window", std::nullopt, CloseWindow, "C&lose Window", "Close Window", "@w", "performClose:"},
      {"Help", kHelpId, std::nullopt, "Help", "Help", "", ""},
  };
  const auto menu = buildDefaultMenu(larkspanPackage(), BundleSettings{}, "Larkspan");
  ASSERT_TRUE(menu.has_value()) << menu.error().message;
  EXPECT_EQ(rowsOf(*menu), expected);
}

TEST(DefaultMenu, FindsTheWindowAndHelpSubmenusByTheirIdentifiers) {
  const auto menu = buildDefaultMenu(larkspanPackage(), BundleSettings{}, "Larkspan");
  ASSERT_TRUE(menu.has_value());
  ASSERT_NE(menu->findSubmenu(kWindowSubmenuId), nullptr);
  ASSERT_NE(menu->findSubmenu(kHelpSubmenuId), nullptr);
  EXPECT_EQ(menu->findSubmenu(kWindowSubmenuId)->title, "Window");
  EXPECT_EQ(menu->findSubmenu(kHelpSubmenuId)->title, "Help");
  EXPECT_TRUE(menu->findSubmenu(kHelpSubmenuId)->entries.empty());
  EXPECT_EQ(menu->findSubmenu("File"), nullptr);  // titles are not identifiers
  EXPECT_NE(kWindowSubmenuId, kHelpSubmenuId);
}

struct AppNameCase {
  // An absent appName tests the case where no name is known; the three strings are the expected
  // shown labels.
  std::optional<std::string> appName;
  std::string about, hide, quit;
};

void PrintTo(const AppNameCase& c, std::ostream* out) { *out << '"' << c.appName.value_or("(none)") << '"'; }

class DefaultMenuAppName : public testing::TestWithParam<AppNameCase> {};

// Returns the first item of that kind across all submenus. It throws if there is none, so a
// missing item fails the test instead of yielding a dangling reference.
const Item& onlyItemOfKind(const Menu& menu, StandardItem kind) {
  for (const Submenu& submenu : menu.submenus)
    for (const Item& item : submenu.entries)
      if (item.kind == kind) return item;
  throw std::logic_error("no item of that kind");
}

TEST_P(DefaultMenuAppName, ShowsTheNameInAboutHideAndQuit) {
  const AppNameCase& c = GetParam();
  const auto menu = buildDefaultMenu(larkspanPackage(), BundleSettings{}, c.appName);
  ASSERT_TRUE(menu.has_value()) << menu.error().message;
  EXPECT_EQ(onlyItemOfKind(*menu, About).shownLabel(), c.about);
  EXPECT_EQ(onlyItemOfKind(*menu, Hide).shownLabel(), c.hide);
  EXPECT_EQ(onlyItemOfKind(*menu, Quit).shownLabel(), c.quit);
  // The application submenu keeps the product name whatever the system reports.
  EXPECT_EQ(menu->submenus.front().title, "Larkspan");
}

// A lone & is dropped and && shows one &, and an absent or empty name leaves only the verb.
// Leading spaces survive but trailing ones do not, so "  Name  " gives "About   Name". Underscores
// stay literal.
INSTANTIATE_TEST_SUITE_P(
    Names, DefaultMenuAppName,
    testing::Values(AppNameCase{"Larkspan", "About Larkspan", "Hide Larkspan", "Quit Larkspan"},
                    AppNameCase{"larkspan-bin", "About larkspan-bin", "Hide larkspan-bin", "Quit larkspan-bin"},
                    AppNameCase{"A&B", "About AB", "Hide AB", "Quit AB"},
                    AppNameCase{"A&&B", "About A&B", "Hide A&B", "Quit A&B"},
                    AppNameCase{std::nullopt, "About", "Hide", "Quit"},
                    AppNameCase{"", "About", "Hide", "Quit"},
                    AppNameCase{"  Name  ", "About   Name", "Hide   Name", "Quit   Name"},
                    AppNameCase{"My_App", "About My_App", "Hide My_App", "Quit My_App"}));

TEST(DefaultMenu, RefusesAnAppNameThatIsNotUsableText) {
  using namespace std::string_literals;
  // One name holds a byte that is not valid text and the other an embedded null character; the
  // error must name the About item that failed.
  for (const std::string& name : {"Lark\xFFspan"s, "Lark\0span"s}) {
    const auto menu = buildDefaultMenu(larkspanPackage(), BundleSettings{}, name);
    ASSERT_FALSE(menu.has_value());
    EXPECT_NE(menu.error().message.find("item About"), std::string::npos) << menu.error().message;
  }
}

TEST(DefaultMenu, RefusesAProductNameThatIsNotUsableText) {
  PackageIdentity package = larkspanPackage();
  package.name = "Lark\xC3span";
  // A product name that is not valid text fails at the application submenu, the one at position 0,
  // because that submenu takes the name as its title.
  const auto menu = buildDefaultMenu(package, BundleSettings{}, "Larkspan");
  ASSERT_FALSE(menu.has_value());
  EXPECT_NE(menu.error().message.find("submenu at position 0"), std::string::npos) << menu.error().message;
}

struct AboutCase {
  std::string name;
  std::optional<std::string> copyright;
  std::optional<std::string> publisher;
  AboutRecord expected;
};

TEST(AboutRecordFor, TakesCopyrightAndPublisherOnlyWhenTheBundleHasThem) {
  // A publisher becomes the only author in the record, and the version is the package's 0.1.1
  // written as text.
  const AboutCase cases[] = {
      {"neither", std::nullopt, std::nullopt, {"Larkspan", "0.1.1", std::nullopt, std::nullopt}},
      {"copyright", "(c) 2024 Larkspan", std::nullopt, {"Larkspan", "0.1.1", "(c) 2024 Larkspan", std::nullopt}},
      {"publisher", std::nullopt, "Larkspan Inc.", {"Larkspan", "0.1.1", std::nullopt, std::vector<std::string>{"Larkspan Inc."}}},
      {"both", "(c) L", "L Inc.", {"Larkspan", "0.1.1", "(c) L", std::vector<std::string>{"L Inc."}}},
  };
  for (const AboutCase& c : cases) {
    // A fresh bundle for each case, so no field carries over from the previous case.
    BundleSettings bundle;
    bundle.copyright = c.copyright;
    bundle.publisher = c.publisher;
    // The case name is printed on failure because the loop sets no trace.
    EXPECT_EQ(aboutRecordFor(larkspanPackage(), bundle), c.expected) << c.name;
  }
}

struct VersionCase {
  SemVer version;
  std::string text;
};

TEST(AboutRecordFor, WritesTheVersionInItsSemanticVersionForm) {
  // The pre-release identifiers follow a hyphen and the build identifiers a plus, each list joined
  // by dots.
  const VersionCase cases[] = {
      {{0, 1, 1, {}, {}}, "0.1.1"},
      {{1, 2, 3, {"beta", "2"}, {}}, "1.2.3-beta.2"},
      {{1, 2, 3, {}, {"exp", "sha", "5114f85"}}, "1.2.3+exp.sha.5114f85"},
      {{10, 20, 30, {"rc", "1"}, {"build", "7"}}, "10.20.30-rc.1+build.7"},
  };
  for (const VersionCase& c : cases) {
    PackageIdentity package = larkspanPackage();
    package.version = c.version;
    EXPECT_EQ(aboutRecordFor(package, BundleSettings{}).version, c.text);
  }
}

TEST(DefaultMenu, AboutItemCarriesTheAboutRecord) {
  BundleSettings bundle;
  bundle.copyright = "(c) 2024 Larkspan";
  bundle.publisher = "Larkspan Inc.";
  const auto menu = buildDefaultMenu(larkspanPackage(), bundle, "Larkspan");
  ASSERT_TRUE(menu.has_value());
  // The record on the About item and the one returned by aboutRecord() must both equal what
  // aboutRecordFor builds from the same inputs.
  const AboutRecord expected = aboutRecordFor(larkspanPackage(), bundle);
  ASSERT_TRUE(onlyItemOfKind(*menu, About).about.has_value());
  EXPECT_EQ(*onlyItemOfKind(*menu, About).about, expected);
  ASSERT_NE(menu->aboutRecord(), nullptr);
  EXPECT_EQ(*menu->aboutRecord(), expected);
  // No other item carries one.
  for (const Submenu& submenu : menu->submenus)
    for (const Item& item : submenu.entries) {
      if (item.kind != About) {
        EXPECT_FALSE(item.about.has_value()) << infoFor(item.kind).name;
      }
    }
}

}  // namespace
}  // namespace trellis::menu

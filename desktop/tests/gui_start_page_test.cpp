// The start page in a real web view: served from the local scheme with its
// styles and both logos, in the light and the dark scheme; its greeting form
// driven by real key and mouse events; the local scheme's headers and
// fallbacks as pages see them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gui_support.hpp"

namespace larkspan::guitest {
namespace {

// The exact text the greet command should answer with; the name goes in unchanged, so greeting("")
// is "Hello, ! You've been greeted from C++!" and markup in a name stays as typed.
std::string greeting(std::string_view name) { return "Hello, " + std::string(name) + "! You've been greeted from C++!"; }

// Reads a start-page source file in binary mode, so line endings are not translated, to compare
// with what the local scheme serves; a file that cannot be opened yields an empty string.
std::string startPageFile(std::string_view name) {
  std::ifstream in(std::filesystem::path(LARKSPAN_SOURCE_DIR) / "src" / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Polls until every image has finished loading with a non-zero natural width; a broken image
// counts as complete with width 0, so it keeps the wait going until runUntil gives up, while a
// page with no images passes at once.
bool waitForImages(Harness& harness, std::string_view label) {
  return harness.runUntil([&] {
    auto done = harness.call(label, "return [...document.images].every((i) => i.complete && i.naturalWidth > 0);");
    return done && *done == true;
  });
}

// A rectangle of the page in window pixels. The web view fills the window's
// width and sits at its bottom (a menu bar may sit above it).
struct Box {
  // Left and top edge, then width and height, in whole pixels.
  int x = 0, y = 0, w = 0, h = 0;
};
// Only y is shifted, because the web view spans the whole window width: a heading at page y 40
// under a 25-pixel menu bar lands at window y 65.
Box boxOf(const nlohmann::json& rect, int offsetY) {
  return {rect["x"].get<int>(), rect["y"].get<int>() + offsetY, rect["w"].get<int>(), rect["h"].get<int>()};
}

// Rects are rounded so the C++ side can read them with get<int>(); innerHeight is returned so
// callers can subtract it from the window height to find where the web view starts.
constexpr std::string_view kLayoutScript = R"(
  const rect = (el) => { const r = el.getBoundingClientRect();
    return {x: Math.round(r.x), y: Math.round(r.y), w: Math.round(r.width), h: Math.round(r.height)}; };
  return {
    innerHeight: window.innerHeight,
    heading: rect(document.querySelector('h1')),
    shellLogo: rect(document.querySelector('img.shell')),
    jsLogo: rect(document.querySelector('img.vanilla')),
    input: rect(document.querySelector('#greet-input')),
    button: rect(document.querySelector('#greet-form button')),
  };
)";

// --- appearance ------------------------------------------------------------------------

struct SchemeCase {
  std::string name;
  trellis::Theme theme;
  // Expected screenshot colours as 0xRRGGBB; computedBackground is the same background in the form
  // getComputedStyle reports it.
  std::uint32_t background;
  std::uint32_t text;
  std::string computedBackground;
};
// Lets googletest show a case by its name in failure messages.
void PrintTo(const SchemeCase& scheme, std::ostream* os) { *os << scheme.name; }

class GuiStartPageScheme : public ::testing::TestWithParam<SchemeCase> {};

// Opens the start page in the case's theme, checks computed styles first, then a screenshot,
// placing page boxes in it through the menu-bar offset.
TEST_P(GuiStartPageScheme, RendersWithItsStylesAndBothLogos) {
  const SchemeCase& scheme = GetParam();
  trellis::WindowSettings window = testWindow("main", std::string(kStartPage));
  window.theme = scheme.theme;
  Harness harness(larkspanContext({window}), larkspan::builder());
  ASSERT_TRUE(harness.ok()) << harness.error();
  ASSERT_TRUE(harness.waitForLoad("main", kStartPage));
  ASSERT_TRUE(waitForImages(harness, "main"));

  auto styles = harness.call("main", R"(
    const root = getComputedStyle(document.documentElement);
    return {background: root.backgroundColor, heading: document.querySelector('h1').textContent,
            headingAlign: getComputedStyle(document.querySelector('h1')).textAlign,
            logoHeight: getComputedStyle(document.querySelector('img.shell')).height,
            title: document.title};
  )");
  ASSERT_TRUE(styles.has_value()) << styles.error();
  EXPECT_EQ((*styles)["background"], scheme.computedBackground);
  EXPECT_EQ((*styles)["heading"], "Welcome to Trellis");
  EXPECT_EQ((*styles)["headingAlign"], "center");
  EXPECT_EQ((*styles)["logoHeight"], "96px");  // 6em of 16px
  EXPECT_EQ((*styles)["title"], "Trellis App");

  harness.runFor(500ms);  // let the first paint reach the X server
  auto layout = harness.call("main", kLayoutScript);
  ASSERT_TRUE(layout.has_value()) << layout.error();
  auto shot = captureWindow(harness, window.title);
  ASSERT_TRUE(shot.has_value()) << shot.error();
  // The web view sits at the window's bottom, so what lies above it is the difference: a 400-pixel
  // shot with innerHeight 375 gives an offset of 25.
  const int offsetY = shot->height() - (*layout)["innerHeight"].get<int>();
  ASSERT_GE(offsetY, 0);

  const Rgb background = rgb(scheme.background);
  // Both bottom corners, 5 pixels in, and a point just below the web view's top edge must all show
  // the scheme's background.
  EXPECT_EQ(shot->at(5, shot->height() - 5), background);
  EXPECT_EQ(shot->at(shot->width() - 5, shot->height() - 5), background);
  EXPECT_EQ(shot->at(shot->width() / 2, offsetY + 5), background);

  const Box heading = boxOf((*layout)["heading"], offsetY);
  // The heading's box must contain the scheme's text colour, otherwise no text was drawn there.
  EXPECT_TRUE(shot->contains(heading.x, heading.y, heading.w, heading.h, rgb(scheme.text), 24))
      << "no heading text in its box";
  // Just inside the heading's top-left corner, before any glyph, the page background must show
  // through.
  EXPECT_EQ(shot->at(heading.x + 2, heading.y + 1), background) << "the heading box has no background of its own";

  const Box shellLogo = boxOf((*layout)["shellLogo"], offsetY);
  // The shell logo is checked for two of its colours and the script logo for one, each only within
  // its own box.
  EXPECT_TRUE(shot->contains(shellLogo.x, shellLogo.y, shellLogo.w, shellLogo.h, rgb(0xFFC131), 8));
  EXPECT_TRUE(shot->contains(shellLogo.x, shellLogo.y, shellLogo.w, shellLogo.h, rgb(0x24C8DB), 8));
  const Box jsLogo = boxOf((*layout)["jsLogo"], offsetY);
  EXPECT_TRUE(shot->contains(jsLogo.x, jsLogo.y, jsLogo.w, jsLogo.h, rgb(0xF7DF1E), 8));
  EXPECT_FALSE(shot->contains(0, offsetY, shot->width(), heading.y - offsetY, rgb(0xF7DF1E), 8))
      << "logo colours above the heading: the check above could pass by accident";
}

INSTANTIATE_TEST_SUITE_P(Schemes, GuiStartPageScheme,
                         ::testing::Values(SchemeCase{"light", trellis::Theme::Light, 0xf6f6f6, 0x0f0f0f,
                                                      "rgb(246, 246, 246)"},
                                           SchemeCase{"dark", trellis::Theme::Dark, 0x2f2f2f, 0xf6f6f6,
                                                      "rgb(47, 47, 47)"}),
                         [](const auto& info) { return info.param.name; });

// --- the greeting form, with real input events ------------------------------------------------

class GuiGreetingForm : public ::testing::Test {
 protected:
  // Runs before each form test: loads the start page, gives the window 300 ms to appear, finds its
  // X window id, measures the form's boxes in window pixels, and gives the window keyboard focus
  // last so typed keys reach it.
  void SetUp() override {
    window_ = testWindow("main", std::string(kStartPage));
    harness_.emplace(larkspanContext({window_}), larkspan::builder());
    ASSERT_TRUE(harness_->ok()) << harness_->error();
    ASSERT_TRUE(harness_->waitForLoad("main", kStartPage));
    harness_->runFor(300ms);
    auto id = xWindowId(*harness_, window_.title);
    ASSERT_TRUE(id.has_value()) << id.error();
    xid_ = *id;
    auto geometry = tool({"xdotool", "getwindowgeometry", "--shell", xid_});
    auto layout = harness_->call("main", kLayoutScript);
    ASSERT_TRUE(layout.has_value()) << layout.error();
    // xdotool's --shell output holds a line such as HEIGHT=400; atoi starts after the seven
    // characters of HEIGHT= and stops at the newline, so with innerHeight 375 the offset is 25.
    const auto heightAt = geometry.find("HEIGHT=");
    ASSERT_NE(heightAt, std::string::npos) << geometry;
    const int offsetY = std::atoi(geometry.c_str() + heightAt + 7) - (*layout)["innerHeight"].get<int>();
    input_ = boxOf((*layout)["input"], offsetY);
    button_ = boxOf((*layout)["button"], offsetY);
    tool({"xdotool", "windowfocus", xid_});
  }

  std::string tool(const std::vector<std::string>& argv) { return toolOutput(*harness_, argv); }
  // Moves the pointer to the centre of the box, relative to the test window, and clicks the left
  // button there.
  void clickAt(const Box& box) {
    tool({"xdotool", "mousemove", "--window", xid_, std::to_string(box.x + box.w / 2), std::to_string(box.y + box.h / 2),
          "click", "1"});
  }
  // Clicks into the field, then select-all and BackSpace remove what an earlier call left;
  // --clearmodifiers keeps held modifiers from changing the keys. An empty text stops after
  // clearing.
  void typeIntoInput(const std::string& text) {
    clickAt(input_);
    tool({"xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"});
    if (!text.empty()) tool({"xdotool", "type", "--delay", "15", text});
  }
  // A failed call records a non-fatal failure and returns null, so the waiting loops below keep
  // polling instead of throwing.
  nlohmann::json page(std::string_view body) {
    auto answer = harness_->call("main", body);
    EXPECT_TRUE(answer.has_value()) << answer.error();
    return answer.value_or(nlohmann::json());
  }
  // Key events reach the page asynchronously, after xdotool has ended.
  bool inputBecomes(const std::string& text) {
    return harness_->runUntil(
        [&] { return page("return document.querySelector('#greet-input').value;") == text; }, 10s);
  }
  // Waits up to 10 seconds for the greeting line to show exactly this text, since the answer comes
  // back from the greet command asynchronously.
  bool messageBecomes(const std::string& text) {
    return harness_->runUntil(
        [&] { return page("return document.querySelector('#greet-msg').textContent;") == text; }, 10s);
  }

  trellis::WindowSettings window_;
  std::optional<Harness> harness_;
  std::string xid_;
  // Clicks land at the centres of these boxes; they are measured once in SetUp, so each test
  // relies on the layout staying put.
  Box input_, button_;
};

TEST_F(GuiGreetingForm, EnterShowsTheAnswerAsText) {
  // Markup and an ampersand in the name show whether the answer is inserted as text or parsed as
  // HTML.
  const std::string name = "<b>Ada</b> & co";
  typeIntoInput(name);
  ASSERT_TRUE(inputBecomes(name)) << "the typed keys did not arrive";
  tool({"xdotool", "key", "Return"});
  ASSERT_TRUE(messageBecomes(greeting(name)));
  // Shown literally: no element was made from the markup, and the page did not reload.
  EXPECT_EQ(page("const msg = document.querySelector('#greet-msg');"
                 "return [msg.children.length, msg.innerHTML.includes('&lt;b&gt;'), location.href];"),
            (nlohmann::json{0, true, kStartPage}));
}

// The field is cleared between the two submissions, so the second greeting shows an empty name
// still gets an answer.
TEST_F(GuiGreetingForm, TheButtonSubmitsAndAnEmptyNameIsGreeted) {
  typeIntoInput("Bob");
  ASSERT_TRUE(inputBecomes("Bob"));
  clickAt(button_);
  ASSERT_TRUE(messageBecomes(greeting("Bob")));

  typeIntoInput("");
  ASSERT_TRUE(inputBecomes(""));
  clickAt(button_);
  ASSERT_TRUE(messageBecomes(greeting("")));
  EXPECT_EQ(page("return location.href;"), kStartPage);
}

TEST_F(GuiGreetingForm, TwoQuickSubmissionsEndWithTheLastAnswer) {
  typeIntoInput("first");
  ASSERT_TRUE(inputBecomes("first"));
  // One xdotool run submits, clears the field, types "second" and submits again, so the second
  // call is usually made before the first answer arrives.
  tool({"xdotool", "key", "Return", "ctrl+a", "BackSpace", "s", "e", "c", "o", "n", "d", "Return"});
  ASSERT_TRUE(messageBecomes(greeting("second")));
  // The extra wait gives a late answer to the first call time to land; the text must still be the
  // second greeting after it.
  harness_->runFor(500ms);
  EXPECT_EQ(page("return document.querySelector('#greet-msg').textContent;"), greeting("second"));

  // The same within one task, where neither answer can arrive before the second call is made.
  EXPECT_EQ(page("const form = document.querySelector('#greet-form');"
                 "const input = document.querySelector('#greet-input');"
                 "input.value = 'one'; form.requestSubmit(); input.value = 'two'; form.requestSubmit();"
                 "return true;"),
            true);
  ASSERT_TRUE(messageBecomes(greeting("two")));
  harness_->runFor(500ms);
  EXPECT_EQ(page("return document.querySelector('#greet-msg').textContent;"), greeting("two"));
}

// --- the local scheme as pages see it -------------------------------------------------------------

constexpr std::string_view kFetchScript = R"(
  const response = await fetch(%URL%);
  return {status: response.status, url: response.url, type: response.headers.get('Content-Type'),
          allowOrigin: response.headers.get('Access-Control-Allow-Origin'), body: await response.text()};
)";
// Fills the %URL% placeholder, 5 characters long, with the URL as a quoted JavaScript string.
std::string fetchScript(std::string_view url) {
  std::string script(kFetchScript);
  script.replace(script.find("%URL%"), 5, jsString(url));
  return script;
}

// The caller is a page from the test server, and the last check makes sure it stayed on that
// origin while fetching from the local scheme.
TEST(GuiLocalScheme, ARemotePageFetchesTheScriptAcrossOrigins) {
  TestPageServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  Harness harness(larkspanContext({testWindow("main", server.url("/plain.html"))}), server.builder());
  ASSERT_TRUE(harness.ok()) << harness.error();
  ASSERT_TRUE(harness.waitForLoad("main", server.origin()));

  // A cross-origin fetch only succeeds when Access-Control-Allow-Origin names
  // the page's origin; the header itself is not readable across origins.
  auto fetched = harness.call("main", fetchScript("trellis://localhost/main.js"));
  ASSERT_TRUE(fetched.has_value()) << fetched.error();
  EXPECT_EQ((*fetched)["status"], 200);
  EXPECT_EQ((*fetched)["type"], "text/javascript");
  EXPECT_EQ((*fetched)["body"], startPageFile("main.js"));
  EXPECT_EQ(harness.call("main", "return location.origin;").value_or(""), server.origin());
}

// Relative fetches from the start page resolve against the local scheme; every response must be
// 200 and name the local origin as allowed.
TEST(GuiLocalScheme, TheStartPageSeesTypesAndItsOwnOrigin) {
  Harness harness(larkspanContext({testWindow("main", std::string(kStartPage))}), larkspan::builder());
  ASSERT_TRUE(harness.ok()) << harness.error();
  ASSERT_TRUE(harness.waitForLoad("main", kStartPage));

  struct Case {
    std::string path;
    std::string type;
    std::string file;
  };
  // Query strings and fragments are ignored, and a percent-escaped path serves the same file as
  // its plain form. Unknown paths serve index.html, yet the type follows the requested extension:
  // /missing.svg gets image/svg+xml, while /missing.png and the extensionless /index get
  // text/html.
  const std::vector<Case> cases = {
      {"/missing.svg", "image/svg+xml", "index.html"},
      {"/main.js?v=2#top", "text/javascript", "main.js"},
      {"/%6Dain.js", "text/javascript", "main.js"},
      {"/styles.css", "text/css", "styles.css"},
      {"/index", "text/html", "index.html"},
      {"/missing.png", "text/html", "index.html"},
      {"/assets/shell.svg", "image/svg+xml", "assets/shell.svg"},
  };
  for (const Case& request : cases) {
    SCOPED_TRACE(request.path);
    auto fetched = harness.call("main", fetchScript(request.path));
    ASSERT_TRUE(fetched.has_value()) << fetched.error();
    EXPECT_EQ((*fetched)["status"], 200);
    EXPECT_EQ((*fetched)["type"], request.type);
    EXPECT_EQ((*fetched)["allowOrigin"], "trellis://localhost");
    EXPECT_EQ((*fetched)["body"], startPageFile(request.file));
  }
}

// Opens a path two levels deep, which falls back to index.html; the page's relative stylesheet
// link then resolves against /a/ and falls back to index.html as well.
TEST(GuiLocalScheme, ADeeperFallbackPathShowsThePageUnstyled) {
  const trellis::WindowSettings window = testWindow("main", "trellis://localhost/a/b");
  Harness harness(larkspanContext({window}), larkspan::builder());
  ASSERT_TRUE(harness.ok()) << harness.error();
  ASSERT_TRUE(harness.waitForLoad("main", "trellis://localhost/a/b"));
  ASSERT_TRUE(waitForImages(harness, "main")) << "the logos use absolute keys and must still load";

  auto seen = harness.call("main", R"(
    const sheet = await fetch(document.querySelector('link[rel=stylesheet]').href);
    return {heading: document.querySelector('h1').textContent,
            background: getComputedStyle(document.documentElement).backgroundColor,
            sheetUrl: sheet.url, sheetType: sheet.headers.get('Content-Type'),
            hasGlobal: typeof window.__TRELLIS__};
  )");
  ASSERT_TRUE(seen.has_value()) << seen.error();
  EXPECT_EQ((*seen)["heading"], "Welcome to Trellis");
  // A transparent root background means no style rule applied, since the stylesheet request got
  // HTML back.
  EXPECT_EQ((*seen)["background"], "rgba(0, 0, 0, 0)");
  EXPECT_EQ((*seen)["sheetUrl"], "trellis://localhost/a/styles.css");
  EXPECT_EQ((*seen)["sheetType"], "text/html");
  // The global page object is still installed on this fallback page.
  EXPECT_EQ((*seen)["hasGlobal"], "object");

  // The script uses an absolute key too, so the form still greets.
  ASSERT_TRUE(harness.call("main", "document.querySelector('#greet-input').value = 'Ada';"
                                   "document.querySelector('#greet-form').requestSubmit(); return true;")
                  .has_value());
  EXPECT_TRUE(harness.runUntil([&] {
    return harness.call("main", "return document.querySelector('#greet-msg').textContent;").value_or("") ==
           greeting("Ada");
  }));

  harness.runFor(500ms);
  auto shot = captureWindow(harness, window.title);
  ASSERT_TRUE(shot.has_value()) << shot.error();
  EXPECT_EQ(shot->at(5, shot->height() - 5), rgb(0xffffff)) << "unstyled: the web view's own white";
}

}  // namespace
}  // namespace larkspan::guitest

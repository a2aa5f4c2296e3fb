/*
 * Checks the local asset scheme: how a page address becomes a request path, how a window address
 * becomes an origin string, and how serveLocal answers from an asset table. serveLocal looks up
 * the request path, then the path plus .html, then the path plus /index.html, then index.html. It
 * logs one Debug line per miss, and when every candidate misses it logs an Error and answers 500.
 * A 200 answer carries the extra security headers, then the origin header, then the content type.
 * The 500 answer carries only the origin and the type. Most ServeLocal tests share one table built
 * from a function-local static.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "table_builder.hpp"
#include "trellis/assets/local_scheme.hpp"

namespace trellis::assets {
namespace {

using testing::OwnedTable;

// The bytes the tests expect in place of each invalid UTF-8 run. It is a string_view so joined can
// splice it between plain parts.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Appends the parts in order, so an expected path that mixes kReplacement with plain text reads as
// a list. An empty list gives an empty string.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view part : parts) out.append(part);
  return out;
}
// The window address used where the origin does not matter. Its origin keeps only the scheme and
// host.
constexpr std::string_view kDashboard = "https://app.larkspan.com/dashboard";

// One logged line. The defaulted equality compares both level and text, so a whole recorded vector
// can be checked with EXPECT_EQ.
struct Diagnostic {
  LogLevel level;
  std::string text;
  bool operator==(const Diagnostic&) const = default;
};

// Collects every log call in arrival order, so tests can check both the sequence of diagnostics
// and how many there were.
struct Recorder {
  std::vector<Diagnostic> seen;
  Logger logger() {
    // The lambda captures this, so the Recorder must outlive every serveLocal call that is given
    // this logger. The text is copied into an owned string so the record does not depend on the
    // caller's buffer.
    return [this](LogLevel level, std::string_view text) { seen.push_back({level, std::string(text)}); };
  }
};

// Copies the body bytes into a string byte for byte, with no decoding, so invalid sequences can be
// compared exactly.
std::string bodyText(const LocalResponse& response) { return {response.body.begin(), response.body.end()}; }

// name labels the generated test and the printout, url is the input, and path is the expected
// requestPath result.
struct PathCase {
  const char* name;
  std::string url;
  std::string path;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class RequestPath : public ::testing::TestWithParam<PathCase> {};

// Runs requestPath on its own; no table or lookup is involved.
TEST_P(RequestPath, TurnsTheAddressIntoTheRequestPath) { EXPECT_EQ(requestPath(GetParam().url), GetParam().path); }

// A query or fragment ends the path, whichever comes first. Exactly one trailing slash is dropped,
// so dir// gives dir/ and // gives an empty path. Escapes are decoded after that split, so %3F and
// %2F become a literal ? and / inside the path. Malformed escapes stay as written. Each invalid
// UTF-8 run becomes kReplacement, for example %ED%A0%80 gives three. Other hosts, other schemes
// and the empty address give index.html.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestPath,
    ::testing::Values(
        PathCase{"bare_origin", "trellis://localhost", "index.html"},
        PathCase{"root", "trellis://localhost/", "index.html"},
        PathCase{"file", "trellis://localhost/main.js", "main.js"},
        PathCase{"query_and_fragment", "trellis://localhost/main.js?v=2#top", "main.js"},
        PathCase{"fragment_before_query", "trellis://localhost/main.js#a?b", "main.js"},
        PathCase{"query_with_slash", "trellis://localhost/main.js?x=/y/", "main.js"},
        PathCase{"trailing_slash", "trellis://localhost/main.js/", "main.js"},
        PathCase{"only_one_trailing_slash", "trellis://localhost/dir//", "dir/"},
        PathCase{"double_slash_root", "trellis://localhost//", ""},
        PathCase{"escaped_letter", "trellis://localhost/%6Dain.js", "main.js"},
        PathCase{"escaped_slash", "trellis://localhost/assets%2Fshell.svg", "assets/shell.svg"},
        PathCase{"escaped_leading_slash", "trellis://localhost/%2Fmain.js", "/main.js"},
        PathCase{"utf8_escape", "trellis://localhost/caf%C3%A9", "caf\xC3\xA9"},
        PathCase{"lone_continuation", "trellis://localhost/%80x", joined({kReplacement, "x"})},
        PathCase{"truncated_sequence", "trellis://localhost/a%F0%9F%98", joined({"a", kReplacement})},
        PathCase{"overlong", "trellis://localhost/%C0%AF",
                 joined({kReplacement, kReplacement})},
        PathCase{"surrogate", "trellis://localhost/%ED%A0%80",
                 joined({kReplacement, kReplacement, kReplacement})},
        PathCase{"invalid_escape_kept", "trellis://localhost/x%zz%4", "x%zz%4"},
        PathCase{"escaped_query_sign", "trellis://localhost/a%3Fb", "a?b"},
        PathCase{"other_host", "trellis://example.com/main.js", "index.html"},
        PathCase{"other_scheme", "https://localhost/main.js", "index.html"},
        PathCase{"empty", "", "index.html"}),
    [](const auto& info) { return std::string(info.param.name); });

// Pairs a window address with the origin string windowOrigin must return for it.
struct OriginCase {
  const char* windowUrl;
  const char* origin;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const OriginCase& c, std::ostream* out) { *out << c.windowUrl; }

class WindowOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(WindowOrigin, IsSchemeHostAndNonDefaultPort) {
  EXPECT_EQ(windowOrigin(GetParam().windowUrl), GetParam().origin) << GetParam().windowUrl;
}

// Default ports are dropped (443 for https, 80 for http) and any other port is kept, so :8443
// stays. Addresses without a host, unparsable text and the empty string all give the literal text
// null.
INSTANTIATE_TEST_SUITE_P(Cases, WindowOrigin,
                         ::testing::Values(OriginCase{"https://app.larkspan.com/dashboard", "https://app.larkspan.com"},
                                           OriginCase{"https://example.com:8443/x?y", "https://example.com:8443"},
                                           OriginCase{"https://example.com:443/", "https://example.com"},
                                           OriginCase{"http://example.com:80/", "http://example.com"},
                                           OriginCase{"trellis://localhost/index.html", "trellis://localhost"},
                                           OriginCase{"data:text/html,hello", "null"},
                                           OriginCase{"about:blank", "null"},
                                           OriginCase{"not an address", "null"}, OriginCase{"", "null"}));

// Repeats and alternates addresses over two rounds, so any result that carried over from an
// earlier call would show up as a mismatch. Each result must depend only on its argument.
TEST(WindowOrigin, FollowsTheAddressAcrossRepeatedAndChangingCalls) {
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(windowOrigin("https://a.example/x"), "https://a.example");
    EXPECT_EQ(windowOrigin("https://a.example/x"), "https://a.example");
    EXPECT_EQ(windowOrigin("https://b.example:444/x"), "https://b.example:444");
    EXPECT_EQ(windowOrigin("data:,x"), "null");
    EXPECT_EQ(windowOrigin("https://a.example/x"), "https://a.example");
  }
}

// Built on the first call and shared after that. Keys carry a leading slash. /broken.html is
// stored raw, so its stream does not decode. /bad.html holds invalid UTF-8 inside HTML, and
// /data.bin holds the same kind of bytes under a non-HTML extension.
const OwnedTable& sampleTable() {
  static const OwnedTable table({{"/index.html", "<!doctype html>\n<p>start</p>\n"},
                                 {"/main.js", "const a = 1;\n"},
                                 {"/docs/index.html", "<!doctype html>\n<p>docs</p>\n"},
                                 {"/about.html", "<!doctype html>\n<p>about</p>\n"},
                                 {"/broken.html", "not a stream", false},
                                 {"/bad.html", "<p>\xFF\xFE</p>"},
                                 {"/data.bin", "\xFF\xFE raw"}});
  return table;
}

// missing.png misses itself, missing.png.html and missing.png/index.html, giving one Debug line
// for each fallback (three in all). index.html then answers with a 200.
TEST(ServeLocal, FallsBackThroughTheCandidatesWithDiagnostics) {
  Recorder recorder;
  const auto response = serveLocal(sampleTable().table(), "trellis://localhost/missing.png", kDashboard, {},
                                   recorder.logger());
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(bodyText(response), "<!doctype html>\n<p>start</p>\n");
  const std::vector<Diagnostic> expected{
      {LogLevel::Debug, "Asset `missing.png` not found; fallback to missing.png.html"},
      {LogLevel::Debug, "Asset `missing.png` not found; fallback to missing.png/index.html"},
      {LogLevel::Debug, "Asset `missing.png` not found; fallback to index.html"}};
  EXPECT_EQ(recorder.seen, expected);
}

// about misses, and about.html answers at the first fallback, so only one diagnostic is logged.
TEST(ServeLocal, SecondAndThirdCandidatesAnswerFirst) {
  Recorder recorder;
  const auto about = serveLocal(sampleTable().table(), "trellis://localhost/about", kDashboard, {}, recorder.logger());
  EXPECT_EQ(bodyText(about), "<!doctype html>\n<p>about</p>\n");
  EXPECT_EQ(recorder.seen,
            (std::vector<Diagnostic>{{LogLevel::Debug, "Asset `about` not found; fallback to about.html"}}));

  // docs/ loses its trailing slash. docs and docs.html miss, and docs/index.html answers with the
  // text/html type as the last header. No logger is passed, and the fallbacks still run.
  const auto docs = serveLocal(sampleTable().table(), "trellis://localhost/docs/", kDashboard, {});
  EXPECT_EQ(bodyText(docs), "<!doctype html>\n<p>docs</p>\n");
  EXPECT_EQ(docs.headers.back(), (Header{"Content-Type", "text/html"}));
}

// broken.html is found but is not a compressed stream, so that candidate counts as missing. The
// chain goes on to index.html instead of failing.
TEST(ServeLocal, AStreamThatDoesNotDecodeIsSkipped) {
  const auto response = serveLocal(sampleTable().table(), "trellis://localhost/broken", kDashboard, {});
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(bodyText(response), "<!doctype html>\n<p>start</p>\n");
}

// HTML gets each invalid run replaced: two bad bytes give two replacements. The same kind of bytes
// under .bin pass through unchanged as application/octet-stream.
TEST(ServeLocal, HtmlBodiesAreSentAsUtf8Text) {
  const auto html = serveLocal(sampleTable().table(), "trellis://localhost/bad.html", kDashboard, {});
  EXPECT_EQ(bodyText(html), joined({"<p>", kReplacement, kReplacement, "</p>"}));
  const auto binary = serveLocal(sampleTable().table(), "trellis://localhost/data.bin", kDashboard, {});
  EXPECT_EQ(bodyText(binary), "\xFF\xFE raw");
  EXPECT_EQ(binary.headers.back(), (Header{"Content-Type", "application/octet-stream"}));
}

TEST(ServeLocal, HeadersAreExtraHeadersThenOriginThenType) {
  SecuritySettings security;
  security.headers = std::vector<std::pair<std::string, std::string>>{{"X-Frame-Options", "DENY"},
                                                                      {"Cache-Control", "no-store"}};
  const auto response =
      serveLocal(sampleTable().table(), "trellis://localhost/main.js", "https://example.com:8443/page", security);
  // The order is the extra headers as configured, then the origin of the window address with its
  // non-default port kept, then the type taken from the .js extension.
  const std::vector<Header> expected{{"X-Frame-Options", "DENY"},
                                     {"Cache-Control", "no-store"},
                                     {"Access-Control-Allow-Origin", "https://example.com:8443"},
                                     {"Content-Type", "text/javascript"}};
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.headers, expected);
}

// Without index.html the last candidate misses too, which gives a 500. The body and the Error line
// name the path with the query stripped, and the X-Extra header is not added. Four diagnostics are
// logged: three Debug fallbacks, then the Error.
TEST(ServeLocal, WithoutIndexPageUnmatchedPathsFailWith500) {
  const OwnedTable noIndex(std::vector<testing::FileSpec>{{"/main.js", "let x;\n"}});
  SecuritySettings security;
  security.headers = std::vector<std::pair<std::string, std::string>>{{"X-Extra", "1"}};
  Recorder recorder;
  const auto response =
      serveLocal(noIndex.table(), "trellis://localhost/nothing/here?q=1", kDashboard, security, recorder.logger());
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(bodyText(response), "asset not found: nothing/here");
  const std::vector<Header> expected{{"Access-Control-Allow-Origin", "https://app.larkspan.com"},
                                     {"Content-Type", "text/plain"}};
  EXPECT_EQ(response.headers, expected);
  ASSERT_FALSE(recorder.seen.empty());
  EXPECT_EQ(recorder.seen.back(), (Diagnostic{LogLevel::Error, "asset not found: nothing/here"}));
  EXPECT_EQ(recorder.seen.size(), 4u);

  // The root maps straight to index.html, so the error names that file.
  const auto root = serveLocal(noIndex.table(), "trellis://localhost/", kDashboard, {});
  EXPECT_EQ(root.status, 500);
  EXPECT_EQ(bodyText(root), "asset not found: index.html");

  const auto script = serveLocal(noIndex.table(), "trellis://localhost/main.js", kDashboard, {});
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(bodyText(script), "let x;\n");
}

// An empty table with no logger still yields a 500, and about:blank gives null in the first
// header.
TEST(ServeLocal, WorksWithoutALogger) {
  const OwnedTable empty(std::vector<testing::FileSpec>{});
  const auto response = serveLocal(empty.table(), "trellis://localhost/x", "about:blank", {});
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.headers.front(), (Header{"Access-Control-Allow-Origin", "null"}));
}

// Each address either resolves to a path not in the table or counts as another host, as :8080 and
// localhostevil do. Every one therefore ends at index.html with a 200.
TEST(ServeLocal, OddPathsNeverEscapeTheTable) {
  for (const char* url : {"trellis://localhost//", "trellis://localhost/../../etc/passwd", "trellis://localhost/%00",
                          "trellis://localhost/%2e%2e/%2e%2e/", "trellis://localhost:8080/main.js",
                          "trellis://localhostevil/main.js", "trellis://localhost/\xFF\xFE"}) {
    const auto response = serveLocal(sampleTable().table(), url, kDashboard, {});
    EXPECT_EQ(response.status, 200) << url;
    EXPECT_EQ(bodyText(response), "<!doctype html>\n<p>start</p>\n") << url;
  }
}

}  // namespace
}  // namespace trellis::assets

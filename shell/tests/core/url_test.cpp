/*
 * Checks the URL parser on absolute addresses and on text that is not one. Each address must split
 * into an origin, a lowercased host and a path. A port equal to the scheme's default is dropped
 * from the origin. Schemes without an authority, such as data and about, get the origin "null" and
 * an empty host.
 */
#include <gtest/gtest.h>

#include "trellis/url.hpp"

namespace {

TEST(Url, ParsesAbsoluteAddressesAndTheirOrigins) {
  struct Case {
    const char* text;
    const char* origin;
    const char* host;
    const char* path;
  };
  // An empty path becomes "/". Ports 443 and 80 vanish from the origin because they match their
  // schemes, while 8080 and 47443 stay.
  const Case cases[] = {
      {"https://app.larkspan.com/dashboard", "https://app.larkspan.com", "app.larkspan.com", "/dashboard"},
      {"https://APP.Larkspan.com:443/dashboard", "https://app.larkspan.com", "app.larkspan.com", "/dashboard"},
      {"https://localhost:47443/dashboard", "https://localhost:47443", "localhost", "/dashboard"},
      {"http://example.com:80", "http://example.com", "example.com", "/"},
      {"http://example.com:8080/a?b=c#d", "http://example.com:8080", "example.com", "/a"},
      {"trellis://localhost/index.html", "trellis://localhost", "localhost", "/index.html"},
      {"data:text/html,hello", "null", "", "text/html,hello"},
      {"about:blank", "null", "", "blank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = trellis::parseUrl(c.text);
    ASSERT_TRUE(url.has_value()) << url.error();
    EXPECT_EQ(url->origin(), c.origin);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->path, c.path);
  }
}

TEST(Url, RejectsWhatIsNotAnAbsoluteAddress) {
  // Each of these lacks a scheme or a host, or has a space inside the host.
  for (const char* text : {"", "/dashboard", "dashboard", "https://", "://x", "https://exa mple.com/"}) {
    SCOPED_TRACE(text);
    auto url = trellis::parseUrl(text);
    ASSERT_FALSE(url.has_value());
    EXPECT_FALSE(url.error().empty());
  }
}

TEST(Url, KeepsQueryAndFragmentApart) {
  auto url = trellis::parseUrl("https://h.example/p?q=1#top");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->query, "q=1");
  EXPECT_EQ(url->fragment, "top");
  EXPECT_EQ(url->text, "https://h.example/p?q=1#top");
  // No port was written, so the https default is reported.
  EXPECT_EQ(url->effectivePort(), 443);
}

}  // namespace

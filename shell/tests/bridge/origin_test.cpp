/*
 * Tests classifyOrigin, which labels a frame URL as a LocalOrigin or a RemoteOrigin. Each row
 * builds a TestRuntime that knows the custom scheme "app-asset", plus settings whose frontend
 * location supplies the base address. Local means one of three things: the trellis scheme with
 * host localhost in any letter case, a registered custom scheme, or the same scheme, host and port
 * as the base. Everything else is remote, including unparsable text, about:blank and data URLs.
 */
#include <gtest/gtest.h>

#include "test_support.hpp"
#include "trellis/bridge/origin.hpp"

namespace trellis::bridge {
namespace {

struct OriginCase {
  const char* title;
  std::string base;  // empty: the local origin
  std::string frameUrl;
  bool local;
};

class ClassifyOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(ClassifyOrigin, LocalOrRemote) {
  const auto& c = GetParam();
  // The first argument is an empty Context; the second is the set of schemes that isCustomScheme
  // reports as registered.
  const testing::TestRuntime runtime({}, {"app-asset"});
  AppSettings settings;
  if (!c.base.empty()) {
    auto url = parseUrl(c.base);
    // A malformed base URL fails the row here, before classification runs.
    ASSERT_TRUE(url.has_value()) << url.error();
    settings.build.frontendDist.location = *url;
  }
  const auto origin = classifyOrigin(c.frameUrl, baseAddress(settings), runtime);
  // Only which variant came back is checked, and a mismatch prints the frame URL.
  EXPECT_EQ(std::holds_alternative<acl::LocalOrigin>(origin), c.local) << c.frameUrl;
}

// Ports compare after defaults are applied: 443 written out equals the https default, but 8443 and
// the default differ. A host with extra labels after the base host is remote.
INSTANTIATE_TEST_SUITE_P(
    Table, ClassifyOrigin,
    ::testing::Values(
        OriginCase{"local_origin", "", "trellis://localhost/index.html", true},
        OriginCase{"local_origin_upper_case", "", "TRELLIS://LOCALHOST/", true},
        OriginCase{"local_scheme_other_host", "", "trellis://other/", false},
        OriginCase{"registered_custom_scheme", "", "app-asset://localhost/x.png", true},
        OriginCase{"dashboard", "", "https://app.larkspan.com/dashboard", false},
        OriginCase{"localhost_http", "", "http://localhost/", false},
        OriginCase{"empty", "", "", false},
        OriginCase{"garbage", "", "not a url", false},
        OriginCase{"about_blank", "", "about:blank", false},
        OriginCase{"data", "", "data:text/html,hi", false},
        OriginCase{"base_same_origin", "https://front.example:8443/app/", "https://front.example:8443/other", true},
        OriginCase{"base_other_port", "https://front.example:8443/", "https://front.example/", false},
        OriginCase{"base_default_port_spelled", "https://front.example/", "https://front.example:443/x", true},
        OriginCase{"base_other_scheme", "https://front.example/", "http://front.example/", false},
        OriginCase{"base_other_host", "https://front.example/", "https://evil.example/", false},
        OriginCase{"base_lookalike_host", "https://front.example/", "https://front.example.evil/", false}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(ClassifyOrigin, RemoteCarriesTheAddress) {
  const testing::TestRuntime runtime;
  const auto origin = classifyOrigin("https://app.larkspan.com/dashboard", baseAddress(AppSettings{}), runtime);
  const auto* remote = std::get_if<acl::RemoteOrigin>(&origin);
  ASSERT_NE(remote, nullptr);
  // A remote result keeps the whole frame URL, path included.
  EXPECT_EQ(remote->url, "https://app.larkspan.com/dashboard");
}

}  // namespace
}  // namespace trellis::bridge

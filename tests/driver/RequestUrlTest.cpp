#include "driver/RequestUrl.h"

#include <gtest/gtest.h>

#include <array>

#include "core/Format.h"

namespace ql {
namespace {

TEST(RequestUrlTest, Normalises) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"GET /A\\b.HTML?q=/x HTTP/1.1\r\nhost:  h:8080 \r\n\r\n", "http://h/a/b.html 8080 relative"},
        {"\r\nPOST /go/http://x:1/ HTTP/1.1\r\nHost: h\r\n\r\n", "http://h/go/http://x:1/ 80 relative"},
        {"GET / HTTP/1.0\r\nX-Host: a\r\n\r\nHost: in.the.body\r\n", "http:/// 80 relative"},
        {"GET HTTP://H:8080/a.html HTTP/1.1\r\nHost: other\r\n\r\n", "http://h/a.html 8080 absolute"},
        {"GET ftp://user:p@ss@h?x HTTP/1.1\r\n", "ftp://h/ 80 absolute"},
        {"GET http://[::1]:81/a:2 HTTP/1.1\r\n", "http://[::1]/a:2 81 absolute"},
        {"GET http://h:99999/", "http://h/ 80 absolute"},
        {"GET \r\nHost: h\r\n", "none"},
        {"", "none"},
    };
    for (const auto& [request, expected] : cases) {
        const auto url = ParseRequestUrl(request);
        EXPECT_EQ(url ? Format("%s %u %s", url->Text(), url->port, url->absolute ? "absolute" : "relative") : "none",
                  expected);
    }
}

TEST(RequestUrlTest, ProxySchemes) {
    const std::pair<std::string_view, std::optional<ProxyScheme>> cases[] = {
        {"HTTP:\\\\a/", ProxyScheme::Http}, {"ftp://a", ProxyScheme::Ftp}, {"Gopher://", ProxyScheme::Gopher},
        {"://a", ProxyScheme::Empty},       {"/http://a", std::nullopt},   {"http:/a", std::nullopt},
    };
    for (const auto& [target, scheme] : cases) {
        EXPECT_EQ(ProxySchemeOf(target), scheme) << target;
        EXPECT_EQ(scheme && MatchesProxyTarget(target, *scheme, ""), scheme.has_value()) << target;
    }
    EXPECT_FALSE(MatchesProxyTarget("http://a", static_cast<ProxyScheme>(7), ""));
}

TEST(RequestUrlTest, FieldsInOnePassAreTheFirstOfEachName) {
    const std::string_view head = "GET / HTTP/1.1\r\nhost: a\r\nX: 1\r\nHost: b\r\nx:  2 \r\n\r\nY: 3\r\n";
    constexpr std::array<std::string_view, 3> kNames{"Host", "X", "Y"};
    std::array<std::optional<std::string_view>, 3> values{"stale", "stale", "stale"};
    FindRequestFields(head, kNames, values);
    EXPECT_EQ(values[0], "a");
    EXPECT_EQ(values[1], "1");
    EXPECT_EQ(values[2], std::nullopt);
    EXPECT_EQ(FindRequestField(head, "x"), "1");
}

}  // namespace
}  // namespace ql

#include "driver/RequestUrl.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ql

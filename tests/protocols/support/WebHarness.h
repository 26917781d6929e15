// The parser harness with the HTTP parser in it, and the rules and engines that this needs.
#pragma once

#include <optional>

#include "capture/support/ParserHarness.h"
#include "core/Format.h"
#include "protocols/http/ParserHTTP.h"
#include "rules/support/TestRules.h"

namespace ql::test {

struct WebHarness : ParserHarness {
    /// The sessions' memory limit is the parser's from its start.
    explicit WebHarness(std::optional<int64_t> memoryLimit = {}, size_t workers = 1) {
        if (memoryLimit) context.memoryLimit = *memoryLimit;
        Use<CParserHTTP>(HttpContext{policy.rules, policy.engines, policy.driver}, workers);
    }

    /// So that exchanges without a page are logged too.
    void ShowBinaries() {
        home.settings.WriteInt("Options", "DoNotShowHTTPBinaries", 0);
        policy.rules.ReadOptions();
    }

    TestRules policy{home};
};

inline std::string Get(std::string_view target, std::string_view host = "site.example") {
    return Format("GET %s HTTP/1.1\r\nHost: %s\r\n\r\n", target, host);
}

inline std::string Reply(std::string_view content, std::string_view type = "text/html") {
    return Format("HTTP/1.1 200 OK\r\nContent-Type: %s\r\nContent-Length: %d\r\n\r\n%s", type, content.size(), content);
}

}  // namespace ql::test

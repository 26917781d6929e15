// Any dialogue against the name-service and file-service parsers: as a connection, and each turn as a datagram.
#include "FuzzedDialogue.h"
#include "protocols/dns/DNSParsers.h"
#include "protocols/nfs/NFSParsers.h"

namespace {

using namespace ql;

// Serves both kinds of parser: one made from a ParserContext alone, and one that also takes a
// callback for an address and its name.
template <class Parser>
struct Target : test::ParserHarness {
    Target() {
        if constexpr (std::constructible_from<Parser, ParserContext&>) {
            Use<Parser>();
        } else {
            Use<Parser>([](Ipv4Address, std::string_view name) {
                // A name that is handed on must have 1 to 255 bytes.
                if (name.empty() || name.size() > 255) std::abort();
            });
            AddEvent({.condition = Condition::DnsAnyQuery});
        }
        AddEvent({.condition = Condition::Text, .params = {CRuleParam::OfText("two words")}});
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The same bytes are played four times. FuzzedHarness keeps one harness for each target type,
    // so the four parsers share no sessions.
    test::PlayFuzzedDialogue<Target<CDNSTcpParser>>({data, size});
    test::PlayFuzzedDialogue<Target<CNFSTcpParser>>({data, size});
    test::PlayFuzzedDatagrams<Target<CDNSUdpParser>>({data, size});
    return test::PlayFuzzedDatagrams<Target<CNFSUdpParser>>({data, size});
}

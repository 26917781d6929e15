// Any dialogue against the SMTP parser and its conditions.
#include "FuzzedLineProtocol.h"
#include "protocols/smtp/ParserSMTP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ql::test::PlayFuzzedDialogue<ql::test::LineProtocolTarget<ql::CParserSMTP>>({data, size});
}

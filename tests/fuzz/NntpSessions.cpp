// Any dialogue against the NNTP parser and its conditions.
#include "FuzzedLineProtocol.h"
#include "protocols/nntp/ParserNNTP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ql::test::PlayFuzzedDialogue<ql::test::LineProtocolTarget<ql::CParserNNTP>>({data, size});
}

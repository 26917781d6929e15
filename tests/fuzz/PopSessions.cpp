// Any dialogue against the POP parser and its conditions.
#include "FuzzedLineProtocol.h"
#include "protocols/pop/ParserPOP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ql::test::PlayFuzzedDialogue<ql::test::LineProtocolTarget<ql::CParserPOP>>({data, size});
}

// Any dialogue against the IMAP parser and its conditions.
#include "FuzzedLineProtocol.h"
#include "protocols/imap/ParserIMAP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ql::test::PlayFuzzedDialogue<ql::test::LineProtocolTarget<ql::CParserIMAP>>({data, size});
}

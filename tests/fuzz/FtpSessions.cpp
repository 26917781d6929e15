// Any dialogue against the FTP parser and its conditions.
#include "FuzzedLineProtocol.h"
#include "protocols/ftp/ParserFTP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ql::test::PlayFuzzedDialogue<ql::test::LineProtocolTarget<ql::CParserFTP>>({data, size});
}

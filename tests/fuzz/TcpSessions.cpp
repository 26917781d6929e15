// Any run of segments against the TCP layer, the content conditions and the log writer.
#include "FuzzedDialogue.h"
#include "protocols/generic/DefaultParsers.h"

namespace {

using namespace ql;

struct Target : test::ParserHarness {
    Target() {
        Use<CDefaultTcpParser>();
        // These searches run but hardly ever succeed, so that a long run fills no disk.
        const std::string absent(2000, 'z');
        AddEvent({.condition = Condition::Text, .params = {CRuleParam::OfText(absent)}});
        AddEvent({.condition = Condition::RequestReply, .params = {{.text = "a", .data = ToBuffer(AsBytes(absent))}}});
        AddEvent({.condition = Condition::Bytes, .params = {{.data = ToBuffer(AsBytes(absent)), .number1 = 0x103}}});
    }
};

/// Mostly near the start of the stream, where it matters, and now and then anywhere.
uint32_t ReadNumber(ByteReader& in) {
    const uint8_t small = in.U8();
    return small < 0xF0 ? 0xFFFFFFC0 + small : in.U32LE();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Target& target = test::FuzzedHarness<Target>();
    for (ByteReader in({data, size}); !in.AtEnd();) {
        const uint8_t flags = in.U8();
        const bool fromClient = (flags & 0x80) != 0;
        const uint32_t sequence = ReadNumber(in);
        const uint32_t acknowledgement = ReadNumber(in);
        target.Feed(
            {test::TcpFrame(fromClient ? target.client : target.server, fromClient ? target.server : target.client,
                            flags & 0x1F, sequence, acknowledgement, in.Text(in.U8() % 32))});
    }
    return test::EndFuzzedSessions(target);
}

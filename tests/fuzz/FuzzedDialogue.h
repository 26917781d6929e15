// Plays a fuzzer's bytes as a connection: each turn is a byte with its side, kind and length, then its text.
#pragma once

#include "capture/support/ParserHarness.h"
#include "platform/ByteReader.h"

#include <cstdlib>

namespace ql::test {

/// `Target` is a ParserHarness with its parser and events in place.
template <class Target>
int PlayFuzzedDialogue(ByteView input) {
    constexpr uint8_t kFromClient = 0x80;
    constexpr uint8_t kLength = 0x7F;  // 0: the capture misses as many bytes as the next byte says

    static std::unique_ptr<Target> target;
    static size_t runs = 0;
    // The harness remembers every notice and log.
    if (runs++ % 5000 == 0) {
        target.reset();
        target = std::make_unique<Target>();
    }

    TcpScript connection = target->Connect();
    for (ByteReader in(input); !in.AtEnd();) {
        const uint8_t turn = in.U8();
        const bool fromClient = (turn & kFromClient) != 0;
        if ((turn & kLength) == 0) {
            (fromClient ? connection.clientNext : connection.serverNext) += in.U8();
            fromClient ? connection.FromServer(TcpFlag::kAck) : connection.FromClient(TcpFlag::kAck);
            continue;
        }
        const std::string_view text = in.Text(std::min<size_t>(turn & kLength, in.Remaining()));
        fromClient ? connection.Client(text) : connection.Server(text);
    }
    target->Close(connection);
    target->parser->Sessions().CloseAllSessions();
    if (target->parser->Sessions().Memory().Used() != 0) std::abort();
    return 0;
}

}  // namespace ql::test

// Plays a fuzzer's bytes as a connection: each turn is a byte with its side, kind and length, then its text.
#pragma once

#include "capture/support/ParserHarness.h"
#include "platform/ByteReader.h"

#include <cstdlib>

namespace ql::test {

inline constexpr uint8_t kTurnFromClient = 0x80;
inline constexpr uint8_t kTurnLength = 0x7F;  ///< 0: the capture misses as many bytes as the next byte says

/// `Target` is a ParserHarness with its parser and events in place.
template <class Target>
Target& FuzzedHarness() {
    static std::unique_ptr<Target> target;
    static size_t runs = 0;
    // The harness remembers every notice and log.
    if (runs++ % 2000 == 0) {
        target.reset();
        target = std::make_unique<Target>();
    }
    return *target;
}

/// Closed sessions must have given back all the memory that they counted.
inline int EndFuzzedSessions(ParserHarness& target) {
    target.parser->Sessions().CloseAllSessions();
    if (target.parser->Sessions().Memory().Used() != 0) std::abort();
    return 0;
}

inline std::string_view ReadTurnText(ByteReader& in, uint8_t turn) {
    return in.Text(std::min<size_t>(turn & kTurnLength, in.Remaining()));
}

template <class Target>
int PlayFuzzedDialogue(ByteView input) {
    Target& target = FuzzedHarness<Target>();
    TcpScript connection = target.Connect();
    for (ByteReader in(input); !in.AtEnd();) {
        const uint8_t turn = in.U8();
        const bool fromClient = (turn & kTurnFromClient) != 0;
        if ((turn & kTurnLength) == 0) {
            (fromClient ? connection.clientNext : connection.serverNext) += in.U8();
            fromClient ? connection.FromServer(TcpFlag::kAck) : connection.FromClient(TcpFlag::kAck);
            continue;
        }
        const std::string_view text = ReadTurnText(in, turn);
        fromClient ? connection.Client(text) : connection.Server(text);
    }
    target.Close(connection);
    return EndFuzzedSessions(target);
}

template <class Target>
int PlayFuzzedDatagrams(ByteView input) {
    Target& target = FuzzedHarness<Target>();
    for (ByteReader in(input); !in.AtEnd();) {
        const uint8_t turn = in.U8();
        const std::string_view text = ReadTurnText(in, turn);
        target.Feed({(turn & kTurnFromClient) != 0 ? UdpFrame(target.client, target.server, text)
                                                   : UdpFrame(target.server, target.client, text)});
    }
    return EndFuzzedSessions(target);
}

}  // namespace ql::test

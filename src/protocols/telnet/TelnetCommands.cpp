#include "protocols/telnet/TelnetCommands.h"

namespace ql {
namespace {

constexpr uint8_t kEndSubnegotiation = 240;
constexpr uint8_t kBeginSubnegotiation = 250;
constexpr uint8_t kWill = 251;  // then WONT, DO and DONT
constexpr uint8_t kInterpretAsCommand = 255;

}  // namespace

std::string TelnetCommandFilter::StripCommands(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        // Doubled, the command mark stands for itself.
        if (m_state == (byte == kInterpretAsCommand ? State::Command : State::Text)) text += c;
        m_state = After(byte);
    }
    return text;
}

TelnetCommandFilter::State TelnetCommandFilter::After(uint8_t byte) const {
    switch (m_state) {
        case State::Text:
            return byte == kInterpretAsCommand ? State::Command : State::Text;
        case State::Command:
            if (byte == kBeginSubnegotiation) return State::Subnegotiation;
            return byte >= kWill && byte != kInterpretAsCommand ? State::Option : State::Text;
        case State::Subnegotiation:
            return byte == kInterpretAsCommand ? State::CommandInSubnegotiation : State::Subnegotiation;
        case State::CommandInSubnegotiation:
            return byte == kEndSubnegotiation ? State::Text : State::Subnegotiation;
        case State::Option:
            break;
    }
    return State::Text;
}

}  // namespace ql

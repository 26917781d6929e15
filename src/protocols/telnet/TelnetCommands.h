// Separates one side's text from the Telnet commands within it, wherever the stream is cut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ql {

class TelnetCommandFilter {
public:
    std::string StripCommands(std::string_view bytes);

private:
    enum class State : uint8_t { Text, Command, Option, Subnegotiation, CommandInSubnegotiation };

    State After(uint8_t byte) const;

    State m_state = State::Text;
};

}  // namespace ql

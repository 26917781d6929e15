// Takes the host's echo of the user's typing out of its output, so that a command is in the log once.
#pragma once

#include <string>
#include <string_view>

namespace ql {

/// Output is echo when it repeats all that was typed since the last other output, or at least up to a control key.
/// While it has only begun to, it is held back: a host that does not echo may begin its answer with the same letter.
class TelnetEchoFilter {
public:
    void OnTyped(std::string_view keys);
    /// The output that is no echo.
    std::string RemoveEcho(std::string_view output);
    /// Expects no more echo, and gives up what was held back.
    std::string Release();

private:
    std::string m_expected;
    size_t m_echoed = 0;  ///< of the expected bytes
    std::string m_held;
};

}  // namespace ql

// A conversation of commands and replies with a device, over a socket or a serial line.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/Clock.h"
#include "platform/File.h"

namespace ql {

// Failures throw Error. Nothing that was sent is ever part of one, since it may be a password.
class DeviceDialogue {
public:
    // Turns the bytes that arrive into the device's text.
    using Decoder = std::function<std::string(std::string_view arrived)>;

    DeviceDialogue(Descriptor line, Duration timeLimit, std::stop_token stop, Decoder decoder = {});

    void Send(std::string_view text);

    // Waits for one of the words and drops everything up to its end. Nothing when none came in that time.
    std::optional<std::string_view> Await(std::initializer_list<std::string_view> words, Duration patience);
    // Takes all that has arrived, as soon as it is complete.
    std::string ReadUntil(const std::function<bool(std::string_view)>& complete);

private:
    bool Receive(Duration until);

    Descriptor m_line;
    Duration m_deadline;
    std::stop_token m_stop;
    Decoder m_decoder;
    std::string m_received;
};

}  // namespace ql

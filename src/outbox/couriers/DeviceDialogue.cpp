#include "outbox/couriers/DeviceDialogue.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/Error.h"
#include "platform/Socket.h"

namespace ql {
namespace {

constexpr size_t kLongestReply = 64 * 1024;

}  // namespace

DeviceDialogue::DeviceDialogue(Descriptor line, Duration timeLimit, std::stop_token stop, Decoder decoder)
    : m_line(std::move(line)),
      m_deadline(Clock::Monotonic() + timeLimit),
      m_stop(std::move(stop)),
      m_decoder(std::move(decoder)) {}

void DeviceDialogue::Send(std::string_view text) {
    while (!text.empty()) {
        const Duration left = m_deadline - Clock::Monotonic();
        if (left <= 0ms || !WaitUntil(Readiness::Writable, m_line, left, m_stop))
            throw Error("the device takes no data");
        ssize_t count = send(m_line.Number(), text.data(), text.size(), MSG_NOSIGNAL);
        if (count < 0 && errno == ENOTSOCK) count = write(m_line.Number(), text.data(), text.size());
        if (count < 0 && errno != EAGAIN && errno != EINTR) throw Error("cannot write to the device: " + ErrorText());
        if (count > 0) text.remove_prefix(static_cast<size_t>(count));
    }
}

std::optional<std::string_view> DeviceDialogue::Await(std::initializer_list<std::string_view> words,
                                                      Duration patience) {
    const Duration until = Clock::Monotonic() + patience;
    do {
        const std::string_view first = std::min(
            words, [this](std::string_view a, std::string_view b) { return m_received.find(a) < m_received.find(b); });
        if (const size_t position = m_received.find(first); position != std::string::npos) {
            m_received.erase(0, position + first.size());
            return first;
        }
    } while (Receive(until));
    return std::nullopt;
}

std::string DeviceDialogue::ReadUntil(const std::function<bool(std::string_view)>& complete) {
    while (!complete(m_received)) {
        if (!Receive(m_deadline)) throw Error("the device did not answer in time");
    }
    return std::exchange(m_received, {});
}

bool DeviceDialogue::Receive(Duration until) {
    const Duration left = std::min(until, m_deadline) - Clock::Monotonic();
    if (left <= 0ms || !WaitUntil(Readiness::Readable, m_line, left, m_stop)) return false;

    std::array<char, 1024> chunk;
    const ssize_t count = read(m_line.Number(), chunk.data(), chunk.size());
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (count <= 0) throw Error("the device closed the line");
    const std::string_view arrived(chunk.data(), static_cast<size_t>(count));
    m_received += m_decoder ? m_decoder(arrived) : std::string(arrived);
    if (m_received.size() > kLongestReply) throw Error("the device's reply has no end");
    return true;
}

}  // namespace ql

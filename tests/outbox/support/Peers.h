// Stand-ins for the receivers of the outbox: sockets on the loopback interface, and programs in PATH.
#pragma once

#include <functional>
#include <string>

#include "platform/Locked.h"
#include "platform/Socket.h"
#include "platform/WorkerThread.h"

namespace ql {

class LoopbackPort {
public:
    enum class Type { Stream, Datagram };

    explicit LoopbackPort(Type type);

    std::string HostAndPort() const;
    Endpoint Address() const { return m_socket.LocalEndpoint(); }
    // The next datagram; empty when none comes in that time.
    std::string Receive(Duration patience = 20s);
    Endpoint LastPeer() const { return m_peer.Get(); }

protected:
    Socket m_socket;
    Locked<Endpoint> m_peer;
};

// Greets each connection, then answers line by line. It refuses connections until Listen.
class LinePeer : public LoopbackPort {
public:
    using Answer = std::function<std::string(const std::string& line)>;

    LinePeer() : LoopbackPort(Type::Stream) {}

    void Listen(std::string greeting, Answer answer);
    // A mail server that takes everything.
    void ListenAsMailServer();
    // All lines so far, each with a line feed.
    std::string Heard() const { return m_heard.Get(); }

private:
    void Converse(const Socket& connection, const Answer& answer, const std::stop_token& stop);

    Locked<std::string> m_heard;
    WorkerThread m_thread;
};

// A program, first in PATH, that notes each of its arguments in brackets, and then its input.
class FakeProgram {
public:
    FakeProgram(const Path& folder, const std::string& name, int status = 0);

    // Waits for a call.
    std::string Calls() const;

private:
    Path m_notes;
};

}  // namespace ql

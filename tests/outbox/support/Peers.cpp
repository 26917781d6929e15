/*
 * Binds each socket to a loopback port in the constructor, so a test knows the address before
 * anyone listens. A LinePeer then serves one connection at a time on its own thread: Listen
 * accepts and greets, and Converse cuts the stream into lines, records each and sends the answer.
 * The record and the last peer's address are shared with the test thread, hence the locks.
 * FakeProgram instead leaves a script in PATH whose notes Calls reads back.
 */
#include "outbox/support/Peers.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "core/Format.h"
#include "support/TestHome.h"

namespace ql {
namespace {

Endpoint EndpointOf(const sockaddr_in& address) {
    return {Ipv4Address::FromNetworkOrder(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

}  // namespace

LoopbackPort::LoopbackPort(Type type)
    : m_socket(socket(AF_INET, (type == Type::Stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0)) {
    // Port 0 lets the kernel pick a free port, so tests running side by side do not collide.
    const sockaddr_in address{AF_INET, 0, {htonl(INADDR_LOOPBACK)}};
    bind(m_socket.Number(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

std::string LoopbackPort::HostAndPort() const {
    return Format("127.0.0.1:%d", Address().port);
}

std::string LoopbackPort::Receive(Duration patience) {
    if (!WaitUntil(Readiness::Readable, m_socket, patience)) return {};
    // Larger than any UDP payload over IPv4, so no datagram is cut.
    std::string datagram(UINT16_MAX, '\0');
    sockaddr_in sender{};
    socklen_t size = sizeof sender;
    datagram.resize(
        recvfrom(m_socket.Number(), datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&sender), &size));
    m_peer.Set(EndpointOf(sender));
    return datagram;
}

void LinePeer::Listen(std::string greeting, Answer answer) {
    listen(m_socket.Number(), 8);
    // The greeting and the answer are copied because the thread outlives this call.
    m_thread = StartThread("peer", [this, greeting, answer](const std::stop_token& stop) {
        while (WaitUntil(Readiness::Readable, m_socket, kForever, stop)) {
            sockaddr_in client{};
            socklen_t size = sizeof client;
            const Socket connection(
                accept4(m_socket.Number(), reinterpret_cast<sockaddr*>(&client), &size, SOCK_CLOEXEC));
            m_peer.Set(EndpointOf(client));
            try {
                connection.Send(AsBytes(greeting), 5s);
                Converse(connection, answer, stop);
            } catch (const std::exception&) {
                continue;  // the client has hung up
            }
        }
    });
}

void LinePeer::ListenAsMailServer() {
    // The flag lives inside the answer function. After DATA, lines such as one and .. get no
    // reply, until a lone dot clears the flag and earns 250 ok.
    Listen("220 ready\r\n", [inData = false](const std::string& line) mutable -> std::string {
        if (inData && line != ".") return "";
        inData = line == "DATA";
        return inData ? "354 go on\r\n" : "250 ok\r\n";
    });
}

void LinePeer::Converse(const Socket& connection, const Answer& answer, const std::stop_token& stop) {
    std::string pending;
    for (auto bytes = connection.Receive(kForever, stop); bytes && !bytes->empty();
         bytes = connection.Receive(kForever, stop)) {
        pending += AsText(*bytes);
        // One read may hold several lines or a part of one: of AB\r\nCD, AB is answered and CD
        // waits in pending.
        for (size_t end; (end = pending.find("\r\n")) != pending.npos; pending.erase(0, end + 2)) {
            const std::string line = pending.substr(0, end);
            // Recorded before the answer goes out, so a client that has its reply finds the line
            // in Heard.
            m_heard.With([&](std::string& heard) { heard += line + '\n'; });
            connection.Send(AsBytes(answer(line)), 5s);
        }
    }
}

FakeProgram::FakeProgram(const Path& folder, const std::string& name, int status)
    : m_notes(folder / (name + ".calls")) {
    // The substitution strips trailing line feeds and printf adds one, so -N with the input hello
    // is noted as [-N]hello and a single line feed.
    const std::string script = Format(
        "#!/bin/sh\nnote=$(printf '[%%s]' \"$@\"; cat)\nprintf '%%s\\n' \"$note\" >> '%s'\nexit %d\n", m_notes, status);
    WriteText(folder / name, script);
    std::filesystem::permissions(folder / name, std::filesystem::perms::owner_all);
    setenv("PATH", Format("%s:%s", folder, getenv("PATH")).c_str(), 1);
}

std::string FakeProgram::Calls() const {
    // The note is written only after the program's input has ended. Without a call the result is
    // empty.
    Eventually([this] { return !ReadText(m_notes).empty(); });
    return ReadText(m_notes);
}

}  // namespace ql

// Lets one program run per home, and carries the activation exchange by which others reach it.
#pragma once

#include <functional>

#include "core/Home.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/Socket.h"
#include "platform/WorkerThread.h"

namespace ql {

enum class ActivationCode : uint32_t {
    Raise = 0,             ///< a second start asks for the window
    ConsoleAnnounce = 13,  ///< the console client begins its link
    ConsoleAnswer = 14,    ///< to the console client, with our process id
    ConsoleNotice = 15,    ///< to the console client, with a ConsoleNotice
    Snapshot = 16,         ///< from the report scheduler, with the snapshot's number in the upper 16 bits
    ConsoleLogOn = 17,     ///< from the console client: log on the user named in the data
    ConsoleLock = 18,      ///< from the console client: log off and lock
    ConsoleLogOff = 20,    ///< from the console client: forced log-off
    TestControl = 81,      ///< in a test run: argument 1 ends it at once, 2 at the next second's work
};

/// The requests that count only on the link of the console client that we started.
bool IsConsoleRequest(ActivationCode code);

enum class LinkKind : uint32_t { Activation = 0, Data = 1 };

/// One message of the exchange: {kind, code, argument, size} as little-endian 32-bit words, then the data.
struct Activation {
    ActivationCode code{};
    uint32_t argument = 0;
    ByteBuffer data{};
    LinkKind kind = LinkKind::Activation;
    int sender = 0;  ///< the process that asks; not part of the message
};

ByteBuffer LinkMessage(const Activation& message);
/// Nothing when the peer closes, sends too much or is slower than `patience` for any part.
std::optional<Activation> ReadLinkMessage(const Socket& peer, Duration patience, const std::stop_token& stop);

class AlreadyRunning : public Error {
public:
    using Error::Error;
};

class SingleInstance {
public:
    /// Called on a thread of its own; answers whether the request was carried out.
    using Handler = std::function<bool(Activation)>;
    /// Takes the connection of a process that announced itself as the console client.
    using ConsoleHandler = std::function<void(Socket)>;

    /// Throws AlreadyRunning when another program holds the home.
    explicit SingleInstance(const Home& home);

    /// Requests that arrive earlier wait until this is called.
    void Serve(Handler handler, ConsoleHandler onConsole = {});
    void StopServing() { m_thread.Stop(); }

    /// The running program's answer; false too when there is none.
    static bool Send(const Home& home, Activation request);

private:
    FileLock m_running;
    Socket m_listener;
    WorkerThread m_thread;
};

}  // namespace ql

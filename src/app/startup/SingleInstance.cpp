#include "app/startup/SingleInstance.h"

#include "core/Trace.h"
#include "platform/ByteReader.h"

namespace ql {
namespace {

constexpr Duration kPeerPatience = 2s;
/// The running program may still be starting.
constexpr Duration kAnswerPatience = 30s;

Path SocketPath(const Home& home) {
    return home.RuntimeFolder() / "KTA_App_Activate";
}

FileLock HoldHome(const Home& home) {
    std::optional<FileLock> lock = FileLock::TryAcquire(home.RuntimeFolder() / "KTA_Running");
    if (!lock) throw AlreadyRunning(Format("Quenderlane is already running with the settings %s", home.SettingsFile()));
    return std::move(*lock);
}

void Answer(const Socket& peer, const SingleInstance::Handler& handler, const std::stop_token& stop) {
    const ByteBuffer message = peer.Receive(kPeerPatience, stop).value_or(ByteBuffer());
    ByteReader in(message);
    const auto request = in.Read<Activation>();
    if (in.Overrun()) return;
    const uint8_t done = handler(request);
    peer.Send(BytesOf(done), kPeerPatience, stop);
}

}  // namespace

SingleInstance::SingleInstance(const Home& home)
    : m_running(HoldHome(home)), m_listener(Socket::ListenLocal(SocketPath(home))) {}

void SingleInstance::Serve(Handler handler) {
    m_thread = StartThread("activation", [this, handler = std::move(handler)](const std::stop_token& stop) {
        while (const std::optional<Socket> peer = m_listener.AcceptOwnUser(stop)) {
            try {
                Answer(*peer, handler, stop);
            } catch (const Error& error) {
                TraceReport(TraceLevel::Warning, "Activation exchange: %s", error.what());
            }
        }
    });
}

bool SingleInstance::Send(const Home& home, Activation request) {
    try {
        const Socket running = Socket::ConnectLocal(SocketPath(home));
        running.Send(BytesOf(request), kPeerPatience);
        return running.Receive(kAnswerPatience) == ByteBuffer{1};
    } catch (const Error&) {
        return false;
    }
}

}  // namespace ql

#include "app/startup/SingleInstance.h"

#include "core/Trace.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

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

constexpr size_t kHeaderSize = 16;
/// More than any record of the exchange needs.
constexpr size_t kMaxData = 64 * 1024;

void Answer(Socket peer, const SingleInstance::Handler& handler, const SingleInstance::ConsoleHandler& onConsole,
            const std::stop_token& stop) {
    std::optional<Activation> request = ReadLinkMessage(peer, kPeerPatience, stop);
    if (!request || request->kind != LinkKind::Activation) return;
    if (request->code == ActivationCode::ConsoleAnnounce) {
        if (onConsole) onConsole(std::move(peer));
        return;
    }
    if (IsConsoleRequest(request->code)) {
        TraceWrite("A console request %u from process %d outside the console link was ignored.\r\n",
                   static_cast<uint32_t>(request->code), peer.PeerProcess());
        return;
    }
    request->sender = peer.PeerProcess();
    const uint8_t done = handler(std::move(*request));
    peer.Send(BytesOf(done), kPeerPatience, stop);
}

}  // namespace

bool IsConsoleRequest(ActivationCode code) {
    return code == ActivationCode::ConsoleLogOn || code == ActivationCode::ConsoleLock ||
           code == ActivationCode::ConsoleLogOff;
}

ByteBuffer LinkMessage(const Activation& message) {
    ByteBuffer bytes;
    ByteWriter out(bytes);
    out.U32LE(static_cast<uint32_t>(message.kind));
    out.U32LE(static_cast<uint32_t>(message.code));
    out.U32LE(message.argument);
    out.U32LE(static_cast<uint32_t>(message.data.size()));
    out.Bytes(message.data);
    return bytes;
}

std::optional<Activation> ReadLinkMessage(const Socket& peer, Duration patience, const std::stop_token& stop) {
    const std::optional<ByteBuffer> header = peer.ReceiveExactly(kHeaderSize, patience, stop);
    if (!header) return std::nullopt;
    ByteReader in(*header);
    Activation message;
    message.kind = static_cast<LinkKind>(in.U32LE());
    message.code = static_cast<ActivationCode>(in.U32LE());
    message.argument = in.U32LE();
    const uint32_t size = in.U32LE();
    if (size > kMaxData) return std::nullopt;
    if (size > 0) {
        std::optional<ByteBuffer> data = peer.ReceiveExactly(size, patience, stop);
        if (!data) return std::nullopt;
        message.data = std::move(*data);
    }
    return message;
}

SingleInstance::SingleInstance(const Home& home)
    : m_running(HoldHome(home)), m_listener(Socket::ListenLocal(SocketPath(home))) {}

void SingleInstance::Serve(Handler handler, ConsoleHandler onConsole) {
    m_thread = StartThread("activation", [this, handler = std::move(handler),
                                          onConsole = std::move(onConsole)](const std::stop_token& stop) {
        while (std::optional<Socket> peer = m_listener.AcceptOwnUser(stop)) {
            try {
                Answer(std::move(*peer), handler, onConsole, stop);
            } catch (const Error& error) {
                TraceReport(TraceLevel::Warning, "Activation exchange: %s", error.what());
            }
        }
    });
}

bool SingleInstance::Send(const Home& home, Activation request) {
    try {
        const Socket running = Socket::ConnectLocal(SocketPath(home));
        running.Send(LinkMessage(request), kPeerPatience);
        return running.Receive(kAnswerPatience) == ByteBuffer{1};
    } catch (const Error&) {
        return false;
    }
}

}  // namespace ql

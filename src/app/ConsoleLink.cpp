#include "app/ConsoleLink.h"

#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "core/Trace.h"
#include "platform/ByteWriter.h"

namespace ql {

struct ConsoleLink::Peer {
    explicit Peer(Socket connection) : socket(std::move(connection)) {}
    const Socket socket;
};

std::optional<ByteBuffer> LoginRecord(const ConsoleLogin& login) {
    ByteBuffer record;
    ByteWriter out(record);
    for (const std::string& text :
         {login.workspaceFolder, login.userName, std::string("ADMINISTRATOR"), login.adminPassword}) {
        out.TerminatedText(text);
    }
    if (record.size() > ConsoleLogin::kRecordSize) return std::nullopt;
    record.resize(ConsoleLogin::kRecordSize);
    return record;
}

ConsoleLink::ConsoleLink(LoginSource login, RequestHandler requests)
    : m_login(std::move(login)), m_requests(std::move(requests)) {}

bool ConsoleLink::StartConsoleClient(const ProgramCall& call) {
    // A child is killed when the thread that started it ends, and ours may be a passing one: the link's writer starts
    // it, and lives as long as the link.
    m_writer.Stop();
    std::promise<bool> started;
    std::future<bool> result = started.get_future();
    m_writer = StartThread("console link", [this, &call, &started](const std::stop_token& stop) {
        const bool running = StartClient(call);
        started.set_value(running);
        if (running) WriteAll(stop);
    });
    return result.get();
}

bool ConsoleLink::StartClient(const ProgramCall& call) {
    try {
        ChildProcess client = StartChild(call);
        const std::lock_guard lock(m_mutex);
        m_client = std::move(client);
        return true;
    } catch (const Error& error) {
        TraceWrite("The console client was not started: %s\r\n", error.what());
        return false;
    }
}

bool ConsoleLink::IsClientRunning() const {
    const std::lock_guard lock(m_mutex);
    return m_client && !m_client.HasEnded();
}

void ConsoleLink::Accept(Socket connection) {
    const pid_t process = connection.PeerProcess();
    std::unique_lock lock(m_mutex);
    if (!m_client || process != m_client.Id()) {
        lock.unlock();
        TraceWrite("Process %d announced itself as the console client and was ignored.\r\n", process);
        return;
    }
    const bool wasLinked = m_peer != nullptr;
    auto peer = std::make_shared<Peer>(std::move(connection));
    if (const std::shared_ptr<Peer> previous = std::exchange(m_peer, peer)) {
        shutdown(previous->socket.Number(), SHUT_RDWR);
    }
    // The answer comes first, and a client that follows a lost one gets the login record again.
    m_waiting.clear();
    m_waiting.push_back({.code = ActivationCode::ConsoleAnswer, .argument = static_cast<uint32_t>(getpid())});
    lock.unlock();
    m_reader.Stop();
    m_reader = StartThread("console requests", [this, peer](const std::stop_token& stop) { ReadRequests(peer, stop); });
    if (!wasLinked) SendLoginToConsole();
    m_wake.Set();
}

void ConsoleLink::NotifyConsole(ConsoleNotice notice) {
    Post({.code = ActivationCode::ConsoleNotice, .argument = static_cast<uint32_t>(notice)});
}

void ConsoleLink::SendToConsole(ConsoleData code, ByteView data) {
    Post({.code = static_cast<ActivationCode>(code),
          .data = ByteBuffer(data.begin(), data.end()),
          .kind = LinkKind::Data});
}

void ConsoleLink::SendLoginToConsole() {
    if (!m_login) return;
    const std::optional<ByteBuffer> record = LoginRecord(m_login());
    if (!record) {
        TraceWrite("The login record does not fit its %u bytes and was not sent to the console.\r\n",
                   ConsoleLogin::kRecordSize);
        return;
    }
    SendToConsole(ConsoleData::Login, *record);
}

void ConsoleLink::Post(Activation message) {
    std::unique_lock lock(m_mutex);
    if (!m_peer) return;
    if (m_waiting.size() >= kMaxWaiting) {
        const std::shared_ptr<Peer> peer = m_peer;
        lock.unlock();
        Drop(peer, "it does not take what is sent");
        return;
    }
    m_waiting.push_back(std::move(message));
    lock.unlock();
    m_wake.Set();
}

void ConsoleLink::Drop(const std::shared_ptr<Peer>& peer, const char* why) {
    std::unique_lock lock(m_mutex);
    if (m_peer != peer || !peer) return;
    m_peer.reset();
    m_waiting.clear();
    lock.unlock();
    shutdown(peer->socket.Number(), SHUT_RDWR);
    TraceWrite("The link to the console client was dropped: %s.\r\n", why);
}

void ConsoleLink::WriteAll(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        std::unique_lock lock(m_mutex);
        if (m_waiting.empty() || !m_peer) {
            lock.unlock();
            m_wake.Wait(kForever, stop);
            continue;
        }
        const Activation message = std::move(m_waiting.front());
        m_waiting.pop_front();
        const std::shared_ptr<Peer> peer = m_peer;
        lock.unlock();
        try {
            peer->socket.Send(LinkMessage(message), kSendPatience, stop);
        } catch (const Error& error) {
            Drop(peer, error.what());
        }
    }
}

void ConsoleLink::ReadRequests(const std::shared_ptr<Peer>& peer, const std::stop_token& stop) {
    try {
        while (std::optional<Activation> request = ReadLinkMessage(peer->socket, kForever, stop)) {
            const ActivationCode code = request->code;
            if (!IsConsoleRequest(code)) continue;
            const std::string_view data = AsText(request->data);
            const std::string name(data.substr(0, std::min(data.size(), data.find('\0'))));
            if (m_requests) m_requests(code, name);
        }
    } catch (const Error& error) {
        // A client that dies with messages unread resets the connection.
        if (!stop.stop_requested()) Drop(peer, error.what());
        return;
    }
    if (!stop.stop_requested()) Drop(peer, "the client closed it");
}

void ConsoleLink::Stop(Duration patience) {
    std::unique_lock lock(m_mutex);
    const std::shared_ptr<Peer> peer = m_peer;
    if (peer)
        m_waiting.push_back({.code = ActivationCode::ConsoleNotice, .argument = uint32_t(ConsoleNotice::Closing)});
    lock.unlock();
    m_wake.Set();
    // What waits is sent within the writer's own bounded waits.
    const Duration deadline = Clock::Monotonic() + patience;
    while (peer && Clock::Monotonic() < deadline) {
        lock.lock();
        const bool sent = m_waiting.empty() || m_peer != peer;
        lock.unlock();
        if (sent) break;
        SleepFor(10ms, {});
    }
    m_writer.Stop();
    lock.lock();
    ChildProcess client = std::move(m_client);
    std::shared_ptr<Peer> last = std::exchange(m_peer, nullptr);
    m_waiting.clear();
    lock.unlock();
    client.Stop(std::max(Duration(0), deadline - Clock::Monotonic()));
    if (last) shutdown(last->socket.Number(), SHUT_RDWR);
    m_reader.Stop();
}

}  // namespace ql

// The link to the enterprise console: the console client program that we start beside us, the notices and records
// that it receives, and the requests that it may make. It needs no window.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "app/startup/SingleInstance.h"
#include "platform/Process.h"
#include "platform/Socket.h"
#include "platform/WorkerThread.h"

namespace ql {

enum class ConsoleNotice : uint32_t {
    AlertsEmptied = 1,
    LoggedOff = 2,
    RulesReapplied = 3,
    LoggedOn = 4,
    Closing = 5,
    ViewerClosing = 6,
    AlertFileRewritten = 7,
};

enum class ConsoleData : uint32_t {
    Login = 1,
    Alert = 2,
    DeletedAlerts = 3,
    UserName = 4,
    PasswordChange = 6,
};

/// The texts of the login record, which holds each with its NUL in 1040 bytes.
struct ConsoleLogin {
    static constexpr size_t kRecordSize = 1040;

    std::string workspaceFolder;
    std::string userName;
    std::string adminPassword;
};

/// The record, or nothing when the texts do not fit.
std::optional<ByteBuffer> LoginRecord(const ConsoleLogin& login);

/// Any thread may call it.
class ConsoleLink {
public:
    using LoginSource = std::function<ConsoleLogin()>;
    /// A request of our client; the name is empty for codes without one.
    using RequestHandler = std::function<void(ActivationCode code, const std::string& name)>;

    /// Each send waits at most this long; a client that takes longer loses the link.
    static constexpr Duration kSendPatience = 2s;
    /// Records that wait for a slow client; more drop the link.
    static constexpr size_t kMaxWaiting = 1000;

    ConsoleLink(LoginSource login, RequestHandler requests);
    ~ConsoleLink() { Stop(0ms); }

    /// Starts the client. False when it could not be started; nothing is then sent.
    bool StartConsoleClient(const ProgramCall& call);
    bool IsClientRunning() const;

    /// A connection that announced itself as the console client; only our client's is kept.
    void Accept(Socket peer);

    void NotifyConsole(ConsoleNotice notice);
    void SendToConsole(ConsoleData code, ByteView data);
    void SendLoginToConsole();

    /// Tells the client that we close, gives it that long to end, and ends it.
    void Stop(Duration patience);

private:
    bool StartClient(const ProgramCall& call);
    struct Peer;

    void Post(Activation message);
    void Drop(const std::shared_ptr<Peer>& peer, const char* why);
    void WriteAll(const std::stop_token& stop);
    void ReadRequests(const std::shared_ptr<Peer>& peer, const std::stop_token& stop);

    const LoginSource m_login;
    const RequestHandler m_requests;

    mutable std::mutex m_mutex;
    ChildProcess m_client;
    std::shared_ptr<Peer> m_peer;
    std::deque<Activation> m_waiting;
    Signal m_wake;
    WorkerThread m_writer;
    WorkerThread m_reader;  ///< of the current peer; started and stopped by Accept and Stop alone
};

}  // namespace ql

#include "views/content/PlaybackDlg.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QToolBar>
#include <QVBoxLayout>
#include <sstream>

#include "controls/Icons.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/Format.h"
#include "core/Trace.h"
#include "core/strings/Update.h"
#include "platform/Error.h"
#include "store/log/SessionFile.h"

namespace ql {
namespace {

constexpr int kSlowest = 3;
constexpr int kFastest = 54;
constexpr int kFirstSpeed = 27;
constexpr int kSpeedTick = 6;
constexpr int64_t kDelayPerSpeed = 18000;
constexpr size_t kLargestPiece = 1024;
constexpr uint8_t kTelnetCommand = 255;
constexpr int kBacklog = 5;
/// The terminal has this long to start and connect.
constexpr Duration kConnectWait = 5s;
constexpr Duration kLockWait = 200ms;
constexpr Duration kTerminalPatience = 1s;
constexpr size_t kDiscardSize = 4096;

/// What ended a wait of the playback thread. Each covers the terminal's end and the dialog's requests, the stop
/// among them, besides the socket waited for.
enum class Woken { TimedOut, Request, TerminalEnded, Readable, Writable, Failed };

int64_t PollTimeout(std::optional<Duration> timeout) {
    return timeout ? std::max<int64_t>(timeout->count(), 0) : -1;
}

std::string ReadSocketTable() {
    const File table = File::Open("/proc/net/tcp", File::Mode::Read);
    if (!table) return {};
    std::string text;
    char buffer[8192];
    for (ssize_t count; (count = read(table.Number(), buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(count));
    }
    return text;
}

/// Empty when the socket cannot be made or bound; `made` tells the two apart.
Descriptor Listen(uint16_t port, bool& made) {
    Descriptor listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    made = static_cast<bool>(listener);
    if (!listener) return listener;
    const int on = 1;
    setsockopt(listener.Number(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    if (bind(listener.Number(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener.Number(), kBacklog) != 0) {
        return Descriptor();
    }
    return listener;
}

}  // namespace

/// What the dialog asks of the thread, under the lock; the event wakes the thread for each change.
struct CPlaybackDlg::Shared {
    std::mutex lock;
    std::optional<Duration> delay;  ///< none while paused
    bool step = false;
    bool rewind = false;
    bool animating = false;
    Descriptor wake{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};

    void Wake() const {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(wake.Number(), &one, sizeof one);
    }
    void Drain() const {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(wake.Number(), &count, sizeof count);
    }
};

ProgramCall TelnetTerminal(QPoint topLeft, uint16_t port) {
    const auto resource = [](const char* setting) { return std::string("XTerm*") + setting; };
    std::vector<std::string> arguments{"-geometry", Format("+%d+%d", topLeft.x(), topLeft.y()), "-title",
                                       "Telnet Playback"};
    for (const char* setting : {"allowWindowOps: false", "allowFontOps: false", "allowTcapOps: false",
                                "allowTitleOps: false", "allowPasteControls: false", "tekInhibit: true",
                                "disallowedWindowOps: 1,2,3,4,5,6,7,8,9,11,13,14,18,19,20,21,GetSelection,"
                                "SetSelection,SetWinLines,SetXprop"}) {
        arguments.insert(arguments.end(), {"-xrm", resource(setting)});
    }
    arguments.insert(arguments.end(), {"-e", "telnet", "-E", "127.0.0.1", std::to_string(port)});
    return {.program = "xterm", .arguments = std::move(arguments)};
}

ByteBuffer TelnetEscaped(ByteView data) {
    ByteBuffer escaped;
    escaped.reserve(data.size());
    for (const uint8_t byte : data) {
        escaped.push_back(byte);
        if (byte == kTelnetCommand) escaped.push_back(byte);
    }
    return escaped;
}

bool IsOwnLoopbackPeer(const Descriptor& connection, std::string_view socketTable) {
    sockaddr_in peer{}, local{};
    socklen_t size = sizeof peer;
    if (getpeername(connection.Number(), reinterpret_cast<sockaddr*>(&peer), &size) != 0) return false;
    size = sizeof local;
    if (getsockname(connection.Number(), reinterpret_cast<sockaddr*>(&local), &size) != 0) return false;
    // The peer's end is listed with its address and port as local, ours as remote: "0100007F:C350 0100007F:1E5F".
    std::istringstream lines{std::string(socketTable)};
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, own, remote, state, queues, timer, retransmits;
        unsigned uid = 0;
        if (!(fields >> slot >> own >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
        unsigned ownAddress = 0, ownPort = 0, remoteAddress = 0, remotePort = 0;
        if (std::sscanf(own.c_str(), "%8X:%4X", &ownAddress, &ownPort) != 2 ||
            std::sscanf(remote.c_str(), "%8X:%4X", &remoteAddress, &remotePort) != 2) {
            continue;
        }
        if (ownAddress == peer.sin_addr.s_addr && ownPort == ntohs(peer.sin_port) &&
            remoteAddress == local.sin_addr.s_addr && remotePort == ntohs(local.sin_port)) {
            return uid == geteuid();
        }
    }
    return false;
}

CPlaybackDlg* CPlaybackDlg::Open(SessionLogFolder& logs, LogId log, QWidget* parent, TerminalCall terminal,
                                 uint16_t port) {
    auto file = std::make_unique<SessionFile>(logs);
    if (file->OpenById(log, LogAccess::Read, kWaitForever) != LogOpenResult::Opened) return nullptr;
    file->Unlock();
    return new CPlaybackDlg(std::move(file), parent, std::move(terminal), port);
}

CPlaybackDlg::CPlaybackDlg(std::unique_ptr<SessionFile> log, QWidget* parent, TerminalCall terminal, uint16_t port)
    : QDialog(parent),
      m_log(std::move(log)),
      m_terminal(std::move(terminal)),
      m_port(port),
      m_shared(std::make_shared<Shared>()),
      m_speed(new QSlider(Qt::Horizontal)),
      m_progress(new QProgressBar) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Telnet Playback");
    auto* tools = new QToolBar;
    const auto add = [tools](const char* icon, const QString& tip, auto run) {
        QAction* action = tools->addAction(Icon(icon), tip);
        action->setToolTip(tip);
        connect(action, &QAction::triggered, tools, run);
        return action;
    };
    m_transmit = add("forward", "Transmit frame", [this] { TransmitFrame(); });
    m_animate = add("start", "Animate", [this] { Animate(); });
    tools->addSeparator();
    m_pause = add("pause", "Pause", [this] { Pause(); });
    m_rewind = add("up", "Rewind", [this] { Rewind(); });
    tools->addSeparator();
    m_stop = add("close", "Stop playback", [this] { close(); });

    m_speed->setRange(kSlowest, kFastest);
    m_speed->setValue(kFirstSpeed);
    m_speed->setTickInterval(kSpeedTick);
    m_speed->setTickPosition(QSlider::TicksBelow);
    m_speed->setToolTip("Faster to the right");
    // A new speed holds at once, for the next step of an animation too.
    connect(m_speed, &QSlider::valueChanged, this, [this] {
        if (IsAnimating()) SetDelay(StepDelay(m_speed->value()), false);
    });
    m_progress->setRange(0, 100);
    m_progress->setValue(0);

    auto* speedLabel = new QLabel("&Playback speed");
    speedLabel->setBuddy(m_speed);
    auto* speedRow = new QHBoxLayout;
    speedRow->addWidget(speedLabel);
    speedRow->addWidget(m_speed, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tools);
    layout->addLayout(speedRow);
    layout->addWidget(m_progress);
    Pause();
    m_speed->setFocus();
}

CPlaybackDlg::~CPlaybackDlg() {
    StopPlayback();
}

Duration CPlaybackDlg::StepDelay(int speed) {
    return Duration(kDelayPerSpeed / std::clamp(speed, kSlowest, kFastest));
}

bool CPlaybackDlg::IsAnimating() const {
    const std::scoped_lock hold(m_shared->lock);
    return m_shared->animating;
}

int CPlaybackDlg::Progress() const {
    return m_progress->value();
}

void CPlaybackDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_thread.joinable()) return;
    // The terminal goes just below the dialog.
    const QRect frame = frameGeometry();
    m_thread = std::jthread(
        [this, at = QPoint(frame.left(), frame.bottom() + 1)](std::stop_token stop) { Run(std::move(stop), at); });
}

void CPlaybackDlg::closeEvent(QCloseEvent* event) {
    StopPlayback();
    event->accept();
}

void CPlaybackDlg::TransmitFrame() {
    ShowButtons(false);
    SetDelay(std::nullopt, true);
}

void CPlaybackDlg::Animate() {
    ShowButtons(true);
    SetDelay(StepDelay(m_speed->value()), true);
}

void CPlaybackDlg::Pause() {
    ShowButtons(false);
    SetDelay(std::nullopt, false);
}

void CPlaybackDlg::Rewind() {
    {
        const std::scoped_lock hold(m_shared->lock);
        m_shared->rewind = true;
    }
    m_shared->Wake();
    m_progress->setValue(0);
}

void CPlaybackDlg::ShowButtons(bool animating) {
    m_pause->setEnabled(animating);
    m_transmit->setEnabled(!animating);
    m_animate->setEnabled(!animating);
    m_rewind->setEnabled(!animating);
}

void CPlaybackDlg::SetDelay(std::optional<Duration> delay, bool step) {
    {
        const std::scoped_lock hold(m_shared->lock);
        m_shared->delay = delay;
        m_shared->animating = delay.has_value();
        m_shared->step = step;
    }
    m_shared->Wake();
}

void CPlaybackDlg::StopPlayback() {
    if (!m_thread.joinable()) return;
    m_thread.request_stop();
    m_shared->Wake();
    m_thread.join();
}

void CPlaybackDlg::OnFailure(const QString& text) {
    ShowError(this, text);
    close();
}

void CPlaybackDlg::Run(std::stop_token stop, QPoint terminalAt) {
    // The dialog waits for this thread before it goes, so that what is posted to it finds it.
    CPlaybackDlg* const dialog = this;
    const auto post = [dialog](auto call) { QMetaObject::invokeMethod(dialog, std::move(call), Qt::QueuedConnection); };
    const auto failWith = [&](QString text) { post([dialog, text] { dialog->OnFailure(text); }); };
    const auto fail = [&] { failWith(QText(Str::CannotStartChild)); };
    const auto threadId = static_cast<unsigned>(gettid());
    Shared& shared = *m_shared;

    bool made = false;
    Descriptor listener = Listen(m_port, made);
    if (!listener) {
        TraceWrite(made ? "Cannot bind socket - playback thread ended. ID = %x\r\n"
                        : "Cannot open socket - playback thread ended. ID = %x\r\n",
                   threadId);
        return failWith(
            QString::fromStdString(Format("Port %d of 127.0.0.1 is in use, perhaps by another playback.", m_port)));
    }
    ChildProcess terminal;
    try {
        terminal = StartChild(m_terminal(terminalAt, m_port));
    } catch (const Error& error) {
        TraceWrite("Cannot start the terminal: %s\r\n", error.what());
        return fail();
    }

    // Every wait covers the terminal's end and the dialog's requests, which include the stop.
    const auto wait = [&](const Descriptor* on, short events, std::optional<Duration> timeout) {
        pollfd polled[3] = {{terminal.EndSignal().Number(), POLLIN, 0},
                            {shared.wake.Number(), POLLIN, 0},
                            {on ? on->Number() : -1, events, 0}};
        const int count = poll(polled, on ? 3 : 2, static_cast<int>(PollTimeout(timeout)));
        if (count < 0) return errno == EINTR ? Woken::Request : Woken::Failed;
        if (count == 0) return Woken::TimedOut;
        if (polled[0].revents) return Woken::TerminalEnded;
        if (polled[1].revents) {
            shared.Drain();
            return Woken::Request;
        }
        if (polled[2].revents & (POLLERR | POLLHUP | POLLNVAL)) return Woken::Failed;
        return polled[2].revents & POLLOUT ? Woken::Writable : Woken::Readable;
    };
    const auto closeDialog = [&] { post([dialog] { dialog->close(); }); };

    // Only our own terminal's client gets the session; any other caller is turned away.
    Descriptor connection;
    const Duration connectBy = Clock::Monotonic() + kConnectWait;
    while (!connection && !stop.stop_requested()) {
        const Woken woken = wait(&listener, POLLIN, connectBy - Clock::Monotonic());
        // A terminal that ends before its client connects could not start, for one, without a display.
        if (woken == Woken::TimedOut || woken == Woken::Failed || woken == Woken::TerminalEnded) {
            terminal.Stop(kTerminalPatience);
            return fail();
        }
        if (woken != Woken::Readable) continue;
        Descriptor caller(accept4(listener.Number(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (caller && IsOwnLoopbackPeer(caller, ReadSocketTable())) connection = std::move(caller);
    }
    listener.Close();

    const auto discard = [&] {
        uint8_t ignored[kDiscardSize];
        return recv(connection.Number(), ignored, sizeof ignored, 0) != 0;
    };
    // False when the playback is over.
    const auto send = [&](ByteView bytes) {
        while (!bytes.empty()) {
            const ssize_t count =
                ::send(connection.Number(), bytes.data(), std::min(bytes.size(), kLargestPiece), MSG_NOSIGNAL);
            if (count > 0) {
                bytes = bytes.subspan(static_cast<size_t>(count));
                continue;
            }
            if (count < 0 && errno != EAGAIN && errno != EINTR) return false;
            const Woken woken = wait(&connection, POLLOUT | POLLIN, std::nullopt);
            if (woken == Woken::Readable && !discard()) return false;
            if (woken == Woken::TerminalEnded || woken == Woken::Failed || stop.stop_requested()) return false;
        }
        return true;
    };
    const auto lock = [&] {
        while (!stop.stop_requested()) {
            if (m_log->Lock(kLockWait)) return true;
        }
        return false;
    };

    bool atEnd = false;
    if (lock()) {
        atEnd = !m_log->FirstRecord();
        m_log->Unlock();
    }
    bool ended = false;
    while (connection && !stop.stop_requested() && !ended) {
        std::optional<Duration> delay;
        bool step = false, rewind = false;
        {
            const std::scoped_lock hold(shared.lock);
            delay = shared.delay;
            step = std::exchange(shared.step, false);
            rewind = std::exchange(shared.rewind, false);
        }
        if (rewind && lock()) {
            atEnd = !m_log->FirstRecord();
            m_log->Unlock();
        }
        if (!step) {
            const Woken woken = wait(&connection, POLLIN, atEnd ? std::nullopt : delay);
            if (woken == Woken::TerminalEnded) {
                closeDialog();
                break;
            }
            // The client has gone, and its terminal goes with it.
            if (woken == Woken::Failed || (woken == Woken::Readable && !discard())) {
                closeDialog();
                break;
            }
            if (woken != Woken::TimedOut) continue;
        }
        if (atEnd) {
            post([dialog] { dialog->Pause(); });
            continue;
        }
        if (!lock()) break;
        // To the next record of session data, which goes whole; the others are passed.
        bool sent = false;
        while (!atEnd && !sent && !ended) {
            const LogRecordGroup group = GroupOf(m_log->GetRecordType());
            if (group == LogRecordGroup::Data || group == LogRecordGroup::OtherData ||
                group == LogRecordGroup::Message) {
                const std::optional<ByteBuffer> data = m_log->ReadRecord();
                sent = true;
                if (data && !send(TelnetEscaped(*data))) {
                    ended = true;
                    if (!stop.stop_requested()) closeDialog();
                }
            }
            atEnd = !m_log->NextRecord();
            const uint64_t size = std::max<uint64_t>(m_log->GetSize(), 1);
            const int percent = atEnd ? 100 : static_cast<int>(m_log->GetRecordOffset() * 100 / size);
            post([dialog, percent] { dialog->m_progress->setValue(percent); });
        }
        m_log->Unlock();
        if (atEnd) {
            post([dialog] {
                dialog->Pause();
                emit dialog->EndReached();
            });
        }
    }
    connection.Close();
    if (terminal && !terminal.HasEnded()) terminal.Stop(kTerminalPatience);
    TraceWrite("Playback thread ended. ID = %x\r\n", threadId);
}

}  // namespace ql

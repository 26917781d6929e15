/*
 * Plays a recorded session into a terminal window, whose telnet client connects to a listener on
 * the loopback address. The dialog's buttons and slider write their requests into Shared under its
 * lock and then signal an event. A thread of its own runs Player, which sets up the listener, the
 * terminal and the connection in that order, then sends one record of session data per step.
 * Progress, failures and the end travel back as calls queued to the dialog. Closing or destroying
 * the dialog stops and joins the thread, so that its references to the dialog, the log and the
 * shared state hold as long as it runs.
 */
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
// The most that one send call is given; Send loops over the rest.
constexpr size_t kLargestPiece = 1024;
constexpr uint8_t kTelnetCommand = 255;
constexpr int kBacklog = 5;
/// The terminal has this long to start and connect.
constexpr Duration kConnectWait = 5s;
// The length of one try for the log's lock. Between tries the thread looks for a stop, so a lock
// held elsewhere does not keep the dialog from closing.
constexpr Duration kLockWait = 200ms;
constexpr Duration kTerminalPatience = 1s;
constexpr size_t kDiscardSize = 4096;

/// What ended a wait of the playback thread. Each covers the terminal's end and the dialog's requests, the stop
/// among them, besides the socket waited for.
enum class Woken { TimedOut, Request, TerminalEnded, Readable, Writable, Failed };

// For poll, -1 means to wait without end, so no timeout becomes -1, while a deadline already past
// must not come out negative. 20 ms too late gives -20, and that becomes 0, an immediate return.
int64_t PollTimeout(std::optional<Duration> timeout) {
    return timeout ? std::max<int64_t>(timeout->count(), 0) : -1;
}

std::string ReadSocketTable() {
    const File table = File::Open("/proc/net/tcp", File::Mode::Read);
    if (!table) return {};
    std::string text;
    char buffer[8192];
    // Files under /proc report no useful size, so it is read until nothing more comes. On failure
    // the text is empty or cut short, and a caller not found in it is refused.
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
    // Lets a new playback take the port while closed connections of the last one still linger on
    // it.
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
    // Guards the four values below, which the two threads share. The event needs no lock.
    std::mutex lock;
    std::optional<Duration> delay;  ///< none while paused
    // A one-time request: the thread clears it as it takes it, and sends a record without waiting.
    bool step = false;
    bool rewind = false;
    // Set together with the delay, and true just when there is one.
    bool animating = false;
    Descriptor wake{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};

    void Wake() const {
        const uint64_t one = 1;
        // The write can fail when the counter is full, but then the event is already signalled and
        // the thread wakes all the same.
        [[maybe_unused]] const ssize_t written = write(wake.Number(), &one, sizeof one);
    }
    void Drain() const {
        uint64_t count = 0;
        // One read sets the counter back to zero, however many wakes have added up. The requests
        // themselves stay in the fields until Step takes them.
        [[maybe_unused]] const ssize_t got = read(wake.Number(), &count, sizeof count);
    }
};

ProgramCall TelnetTerminal(QPoint topLeft, uint16_t port) {
    const auto resource = [](const char* setting) { return std::string("XTerm*") + setting; };
    std::vector<std::string> arguments{"-geometry", Format("+%d+%d", topLeft.x(), topLeft.y()), "-title",
                                       "Telnet Playback"};
    // The recorded bytes reach the terminal as if a live host had sent them. These resources turn
    // off the control sequences that would change its window, font or title, or reach the
    // selection.
    for (const char* setting : {"allowWindowOps: false", "allowFontOps: false", "allowTcapOps: false",
                                "allowTitleOps: false", "allowPasteControls: false", "tekInhibit: true",
                                "disallowedWindowOps: 1,2,3,4,5,6,7,8,9,11,13,14,18,19,20,21,GetSelection,"
                                "SetSelection,SetWinLines,SetXprop"}) {
        arguments.insert(arguments.end(), {"-xrm", resource(setting)});
    }
    // Everything after -e is the command to run, so it has to come last. Telnet's -E turns off its
    // escape character, so that no key typed there leads to the client's own prompt.
    arguments.insert(arguments.end(), {"-e", "telnet", "-E", "127.0.0.1", std::to_string(port)});
    return {.program = "xterm", .arguments = std::move(arguments)};
}

// A telnet client takes a single 255 as the start of a command and a doubled one as the data byte.
// The bytes 65, 255, 66 become 65, 255, 255, 66.
ByteBuffer TelnetEscaped(ByteView data) {
    ByteBuffer escaped;
    escaped.reserve(data.size());
    for (const uint8_t byte : data) {
        escaped.push_back(byte);
        if (byte == kTelnetCommand) escaped.push_back(byte);
    }
    return escaped;
}

// Tells whether the process at the other end runs under our own user. The kernel's table names the
// owner of each socket, so the row of the peer's end is looked up. No row, or an address that
// cannot be had, means no.
bool IsOwnLoopbackPeer(const Descriptor& connection, std::string_view socketTable) {
    sockaddr_in peer{}, local{};
    socklen_t size = sizeof peer;
    if (getpeername(connection.Number(), reinterpret_cast<sockaddr*>(&peer), &size) != 0) return false;
    size = sizeof local;
    if (getsockname(connection.Number(), reinterpret_cast<sockaddr*>(&local), &size) != 0) return false;
    // The peer's end is listed with its address and port as local, ours as remote: "0100007F:C350 0100007F:1E5F".
    std::istringstream lines{std::string(socketTable)};
    std::string line;
    // The first line holds the column headings.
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
        // The table prints an address as the raw number in memory, so it is compared with s_addr
        // unconverted. Ports are printed in host order and need ntohs: 1E5F is port 7775.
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
    // The log is not kept locked while the dialog is open. The player takes the lock again for
    // each time it reads.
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
    // The dialog deletes itself when closed, so whoever opened it must not delete it again or keep
    // a bare pointer past that.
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
        // No step is asked for, so moving the slider sends nothing by itself. It wakes the thread,
        // which begins its wait again with the new delay.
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
    // Sets the buttons to the paused state, so it must follow their creation. The thread does not
    // run yet; the signal stays in the event and merely ends its first wait early.
    Pause();
    m_speed->setFocus();
}

// Covers a dialog destroyed without being closed. After a close the thread is already joined and
// this does nothing.
CPlaybackDlg::~CPlaybackDlg() {
    StopPlayback();
}

Duration CPlaybackDlg::StepDelay(int speed) {
    // The delay is inversely proportional to the speed: 3 gives 6000 ms, 27 gives 666 and 54 gives
    // 333. The clamp also rules out a division by zero.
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
    // A dialog that is hidden and shown again gets this event once more, and must not start a
    // second thread.
    if (m_thread.joinable()) return;
    // The terminal goes just below the dialog.
    const QRect frame = frameGeometry();
    // The position is worked out here and handed over by value, since widgets may be used in the
    // GUI thread alone.
    m_thread = std::jthread(
        [this, at = QPoint(frame.left(), frame.bottom() + 1)](std::stop_token stop) { Run(std::move(stop), at); });
}

void CPlaybackDlg::closeEvent(QCloseEvent* event) {
    StopPlayback();
    event->accept();
}

void CPlaybackDlg::TransmitFrame() {
    ShowButtons(false);
    // One step without a delay: a record goes out, and then the thread waits for the next request.
    SetDelay(std::nullopt, true);
}

void CPlaybackDlg::Animate() {
    ShowButtons(true);
    // The step sends the first record at once; the delay applies from the second on.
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
    // Shown here, because the thread moves to the first record without reporting any progress.
    m_progress->setValue(0);
}

void CPlaybackDlg::ShowButtons(bool animating) {
    m_pause->setEnabled(animating);
    m_transmit->setEnabled(!animating);
    m_animate->setEnabled(!animating);
    m_rewind->setEnabled(!animating);
}

// All three values change under one lock, so the thread never sees a new delay with an old step.
// The event is signalled after the change; the other way round, the thread could wake, find the
// old values and go back to sleep.
void CPlaybackDlg::SetDelay(std::optional<Duration> delay, bool step) {
    {
        const std::scoped_lock hold(m_shared->lock);
        m_shared->delay = delay;
        m_shared->animating = delay.has_value();
        m_shared->step = step;
    }
    m_shared->Wake();
}

// The stop request alone does not end a poll, so the event is signalled after it; the woken thread
// then finds the request. This runs in the dialog's thread, as the playback thread cannot join
// itself.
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

/// The playback thread's work: it owns the listener, the terminal and the connection, and reaches the dialog only by
/// posting to it. The dialog waits for the thread before it goes, so that what is posted finds it.
class CPlaybackDlg::Player {
public:
    Player(CPlaybackDlg& dialog, std::stop_token stop)
        : m_dialog(dialog), m_shared(*dialog.m_shared), m_log(*dialog.m_log), m_stop(std::move(stop)) {}

    void Play(QPoint terminalAt) {
        const auto threadId = static_cast<unsigned>(gettid());
        // The listener has to exist before the terminal starts, because its client connects right
        // away. Each step reports its own failure.
        if (!Listen(threadId) || !StartTerminal(terminalAt) || !Connect()) return;
        if (Lock()) {
            // A log without records starts out at its end, and nothing is sent.
            m_atEnd = !m_log.FirstRecord();
            m_log.Unlock();
        }
        while (!m_stop.stop_requested() && Step()) {
        }
        m_connection.Close();
        if (m_terminal && !m_terminal.HasEnded()) m_terminal.Stop(kTerminalPatience);
        TraceWrite("Playback thread ended. ID = %x\r\n", threadId);
    }

private:
    template <class Call>
    void Post(Call call) {
        // Queued, the call runs in the dialog's thread. Qt drops the calls still waiting when the
        // dialog is destroyed, so the pointer they hold is not used after that.
        QMetaObject::invokeMethod(&m_dialog, std::move(call), Qt::QueuedConnection);
    }
    void Fail(const QString& text) {
        Post([dialog = &m_dialog, text] { dialog->OnFailure(text); });
    }
    void CloseDialog() {
        Post([dialog = &m_dialog] { dialog->close(); });
    }

    bool Listen(unsigned threadId) {
        bool made = false;
        // The qualifier is needed, as the member of the same name hides the free function.
        m_listener = ql::Listen(m_dialog.m_port, made);
        if (m_listener) return true;
        TraceWrite(made ? "Cannot bind socket - playback thread ended. ID = %x\r\n"
                        : "Cannot open socket - playback thread ended. ID = %x\r\n",
                   threadId);
        Fail(QString::fromStdString(
            Format("Port %d of 127.0.0.1 is in use, perhaps by another playback.", m_dialog.m_port)));
        return false;
    }

    bool StartTerminal(QPoint at) {
        // An exception that left the thread's function would end the whole program, so it is
        // turned into a message here.
        try {
            m_terminal = StartChild(m_dialog.m_terminal(at, m_dialog.m_port));
            return true;
        } catch (const Error& error) {
            TraceWrite("Cannot start the terminal: %s\r\n", error.what());
            Fail(QText(Str::CannotStartChild));
            return false;
        }
    }

    /// Only our own terminal's client gets the session; any other caller is turned away.
    bool Connect() {
        // One deadline for the whole wait: neither refused callers nor requests from the dialog
        // extend it.
        const Duration connectBy = Clock::Monotonic() + kConnectWait;
        while (!m_connection && !m_stop.stop_requested()) {
            const Woken woken = Wait(&m_listener, POLLIN, connectBy - Clock::Monotonic());
            // A terminal that ends before its client connects could not start, for one, without a display.
            if (woken == Woken::TimedOut || woken == Woken::Failed || woken == Woken::TerminalEnded) {
                m_terminal.Stop(kTerminalPatience);
                Fail(QText(Str::CannotStartChild));
                return false;
            }
            // A request may be the stop, which the loop's condition checks.
            if (woken != Woken::Readable) continue;
            Descriptor caller(accept4(m_listener.Number(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            // The table is read anew after each accept, so that the connection just made is
            // listed.
            if (caller && IsOwnLoopbackPeer(caller, ReadSocketTable())) m_connection = std::move(caller);
        }
        // One client is all a playback needs, so the port is freed for others at once.
        m_listener.Close();
        return static_cast<bool>(m_connection);
    }

    /// Every wait covers the terminal's end and the dialog's requests, which include the stop.
    Woken Wait(const Descriptor* on, short events, std::optional<Duration> timeout) const {
        pollfd polled[3] = {{m_terminal.EndSignal().Number(), POLLIN, 0},
                            {m_shared.wake.Number(), POLLIN, 0},
                            {on ? on->Number() : -1, events, 0}};
        const int count = poll(polled, on ? 3 : 2, static_cast<int>(PollTimeout(timeout)));
        // A signal that interrupts the wait counts as a request: the callers look at the state
        // again and wait anew.
        if (count < 0) return errno == EINTR ? Woken::Request : Woken::Failed;
        if (count == 0) return Woken::TimedOut;
        // The order of these checks is the order of precedence: the terminal's end comes before a
        // request, and a request before the socket.
        if (polled[0].revents) return Woken::TerminalEnded;
        if (polled[1].revents) {
            m_shared.Drain();
            return Woken::Request;
        }
        if (polled[2].revents & (POLLERR | POLLHUP | POLLNVAL)) return Woken::Failed;
        return polled[2].revents & POLLOUT ? Woken::Writable : Woken::Readable;
    }

    /// What the client sends back, such as a terminal's answers, is read and dropped. False once it has gone.
    bool Discard() const {
        uint8_t ignored[kDiscardSize];
        // Zero means that the client closed its end. An error such as having nothing to read
        // counts as still connected, and a real one shows up in the next wait or send.
        return recv(m_connection.Number(), ignored, sizeof ignored, 0) != 0;
    }

    /// False when the playback is over.
    bool Send(ByteView bytes) const {
        while (!bytes.empty()) {
            const ssize_t count =
                ::send(m_connection.Number(), bytes.data(), std::min(bytes.size(), kLargestPiece), MSG_NOSIGNAL);
            if (count > 0) {
                bytes = bytes.subspan(static_cast<size_t>(count));
                continue;
            }
            if (count < 0 && errno != EAGAIN && errno != EINTR) return false;
            // Input is awaited too. A client blocked on its own output would stop reading, and
            // neither side would get further.
            const Woken woken = Wait(&m_connection, POLLOUT | POLLIN, std::nullopt);
            if (woken == Woken::Readable && !Discard()) return false;
            // Other requests do not cut a record short. A pause stays in the shared state until
            // the next Step, while the stop ends the sending here.
            if (woken == Woken::TerminalEnded || woken == Woken::Failed || m_stop.stop_requested()) return false;
        }
        return true;
    }

    // False means that a stop was requested, not that the lock is busy; a busy lock is tried
    // again.
    bool Lock() {
        while (!m_stop.stop_requested()) {
            if (m_log.Lock(kLockWait)) return true;
        }
        return false;
    }

    /// Waits for the next step, and takes it; false when the playback is over.
    bool Step() {
        std::optional<Duration> delay;
        bool step = false, rewind = false;
        {
            const std::scoped_lock hold(m_shared.lock);
            delay = m_shared.delay;
            // Taken and cleared in one go under the lock, so that each request is carried out
            // once.
            step = std::exchange(m_shared.step, false);
            rewind = std::exchange(m_shared.rewind, false);
        }
        // The rewind comes before the step, so when both are pending the first record of the log
        // is sent.
        if (rewind && Lock()) {
            m_atEnd = !m_log.FirstRecord();
            m_log.Unlock();
        }
        if (!step) {
            // At the end the delay is ignored, as nothing is left to send; a request, the client
            // or the terminal then ends the wait. The same holds while paused, when there is no
            // delay.
            const Woken woken = Wait(&m_connection, POLLIN, m_atEnd ? std::nullopt : delay);
            // The client has gone, and its terminal goes with it.
            if (woken == Woken::TerminalEnded || woken == Woken::Failed || (woken == Woken::Readable && !Discard())) {
                CloseDialog();
                return false;
            }
            // Just a delay that has run out makes a step due. After anything else Play calls
            // again, and the state is read afresh.
            if (woken != Woken::TimedOut) return true;
        }
        if (m_atEnd) {
            // A step was asked for at the end of the log, so the buttons go back to the paused
            // state.
            Post([dialog = &m_dialog] { dialog->Pause(); });
            return true;
        }
        return SendNextRecord();
    }

    /// To the next record of session data, which goes whole; the others are passed.
    bool SendNextRecord() {
        // The lock is held until the record has gone out and the position has moved on, so a slow
        // client keeps it held as well.
        if (!Lock()) return false;
        bool sent = false, over = false;
        while (!m_atEnd && !sent && !over) {
            const LogRecordGroup group = GroupOf(m_log.GetRecordType());
            if (group == LogRecordGroup::Data || group == LogRecordGroup::OtherData ||
                group == LogRecordGroup::Message) {
                const std::optional<ByteBuffer> data = m_log.ReadRecord();
                sent = true;
                // A record that cannot be read still counts as the step, and the playback goes on
                // with the next one.
                over = data && !Send(TelnetEscaped(*data));
            }
            // Moving on right after the sending shows at once whether that was the last record. If
            // records of other kinds follow, they are passed in the next step, and the end is
            // found there.
            m_atEnd = !m_log.NextRecord();
            // At least 1, to keep the division below from failing on a size of zero.
            const uint64_t size = std::max<uint64_t>(m_log.GetSize(), 1);
            // The position of the record that comes next: offset 300 in a log of 1200 gives 25.
            const int percent = m_atEnd ? 100 : static_cast<int>(m_log.GetRecordOffset() * 100 / size);
            Post([dialog = &m_dialog, percent] { dialog->m_progress->setValue(percent); });
        }
        m_log.Unlock();
        if (over) {
            // With a stop requested the dialog is already closing and waits in join, so it needs
            // no further call.
            if (!m_stop.stop_requested()) CloseDialog();
            return false;
        }
        if (m_atEnd) {
            Post([dialog = &m_dialog] {
                dialog->Pause();
                emit dialog->EndReached();
            });
        }
        return true;
    }

    CPlaybackDlg& m_dialog;
    Shared& m_shared;
    SessionFile& m_log;
    const std::stop_token m_stop;
    Descriptor m_listener;
    ChildProcess m_terminal;
    Descriptor m_connection;
    // True when there is no current record, because FirstRecord or NextRecord found none. A rewind
    // sets it anew.
    bool m_atEnd = false;
};

void CPlaybackDlg::Run(std::stop_token stop, QPoint terminalAt) {
    // The player lives on the thread's stack, so it is destroyed before the join in StopPlayback
    // returns.
    Player(*this, std::move(stop)).Play(terminalAt);
}

}  // namespace ql

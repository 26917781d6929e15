// Replays the data of a logged terminal session into a real terminal, one record at a time or animated.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/Ids.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Process.h"

class QAction;
class QProgressBar;
class QSlider;

namespace ql {

class SessionFile;
class SessionLogFolder;

inline constexpr uint16_t kPlaybackPort = 7775;

/// The terminal that shows the playback, placed at the given point and connecting to the local port.
using TerminalCall = std::function<ProgramCall(QPoint topLeft, uint16_t port)>;
/// A terminal window running the system's telnet client, without its shell escape, with the terminal's window,
/// font, clipboard and mode operations off: the replayed bytes come from the network.
ProgramCall TelnetTerminal(QPoint topLeft, uint16_t port);

/// Telnet bytes for the client to show as they are: each 255 is doubled so that none starts a command.
ByteBuffer TelnetEscaped(ByteView data);

/// Whether a connection to our listener on the loopback comes from a socket of our own user id, as the kernel's
/// table of TCP sockets says.
bool IsOwnLoopbackPeer(const Descriptor& connection, std::string_view socketTable);

class CPlaybackDlg final : public QDialog {
    Q_OBJECT

public:
    /// Null when the log cannot be opened. The dialog deletes itself when it closes.
    static CPlaybackDlg* Open(SessionLogFolder& logs, LogId log, QWidget* parent,
                              TerminalCall terminal = TelnetTerminal, uint16_t port = kPlaybackPort);
    ~CPlaybackDlg() override;

    /// 18000 / the speed, in ms: 333 at the fastest, 6000 at the slowest.
    static Duration StepDelay(int speed);
    bool IsAnimating() const;
    int Progress() const;

    QAction* TransmitFrameAction() const { return m_transmit; }
    QAction* AnimateAction() const { return m_animate; }
    QAction* PauseAction() const { return m_pause; }
    QAction* RewindAction() const { return m_rewind; }
    QAction* StopAction() const { return m_stop; }
    QSlider& Speed() const { return *m_speed; }

signals:
    /// The record that was sent last was the log's last one.
    void EndReached();

private:
    struct Shared;
    class Player;

    CPlaybackDlg(std::unique_ptr<SessionFile> log, QWidget* parent, TerminalCall terminal, uint16_t port);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    void TransmitFrame();
    void Animate();
    void Pause();
    void Rewind();
    void ShowButtons(bool animating);
    void SetDelay(std::optional<Duration> delay, bool step);
    /// Ends the thread, and with it the terminal.
    void StopPlayback();
    void OnFailure(const QString& text);

    void Run(std::stop_token stop, QPoint terminalAt);

    std::unique_ptr<SessionFile> m_log;
    TerminalCall m_terminal;
    uint16_t m_port;
    std::shared_ptr<Shared> m_shared;
    std::jthread m_thread;

    QAction* m_transmit;
    QAction* m_animate;
    QAction* m_pause;
    QAction* m_rewind;
    QAction* m_stop;
    QSlider* m_speed;
    QProgressBar* m_progress;
};

}  // namespace ql

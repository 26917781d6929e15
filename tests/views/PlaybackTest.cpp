#include "views/content/PlaybackDlg.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QPointer>
#include <QSlider>
#include <future>
#include <sstream>

#include "core/Format.h"
#include "platform/support/TempFolder.h"
#include "views/support/ViewsFixture.h"

namespace ql::test {
namespace {

using enum LogRecordType;
using namespace std::literals;

/// A client as the terminal runs it: it notes its process, answers with a flood of terminal replies, and keeps
/// what it receives.
constexpr const char* kClient = R"(
import os, socket, sys
open(sys.argv[3], "w").write(str(os.getpid()))
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
s.sendall(b"\x1b[?1;2c" * 50000)
with open(sys.argv[2], "ab", buffering=0) as out:
    while True:
        data = s.recv(4096)
        if not data:
            break
        out.write(data)
)";

/// Another user's client, which comes first: prints how many bytes it got.
constexpr const char* kIntruder = R"(
import socket, sys, time
end = time.time() + 5
while True:
    try:
        s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
        break
    except OSError:
        if time.time() > end:
            print(-1)
            sys.exit()
        time.sleep(0.02)
s.settimeout(6)
total = 0
try:
    while True:
        data = s.recv(4096)
        if not data:
            break
        total += len(data)
except OSError:
    pass
print(total)
)";

uint16_t FreePort() {
    const Descriptor probe(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t size = sizeof address;
    bind(probe.Number(), reinterpret_cast<sockaddr*>(&address), size);
    getsockname(probe.Number(), reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

/// Whether something listens there already, as the kernel's table says. A probe that binds the port would hold it
/// for a moment and could make the playback that it waits for fail.
bool PortTaken(uint16_t port) {
    std::istringstream lines(ReadText("/proc/net/tcp"));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local == Format("0100007F:%04X", port)) return true;
    }
    return false;
}

class PlaybackTest : public ViewsFixture {
protected:
    /// The terminal starts after `delay` seconds.
    TerminalCall Client(int delay = 0) const {
        return [this, delay](QPoint, uint16_t port) {
            return ProgramCall{.program = "sh",
                               .arguments = {"-c", "sleep " + std::to_string(delay) + "; exec python3 -c \"$0\" \"$@\"",
                                             kClient, std::to_string(port), received.string(), pidFile.string()}};
        };
    }
    CPlaybackDlg* Open(TerminalCall terminal) {
        CPlaybackDlg* dialog = CPlaybackDlg::Open(app.Data().logs, log, &window, std::move(terminal), port);
        if (dialog) dialog->show();
        return dialog;
    }
    std::string Received() const { return ReadText(received); }

    const TempFolder temporary;
    const Path received = temporary / "received";
    const Path pidFile = temporary / "pid";
    const uint16_t port = FreePort();
    const LogId log = WriteLog(app.Data().logs, {{ClientData, "one\r\n"},
                                                 {TcpAddresses, std::string(sizeof(SessionAddressBlock), '\0')},
                                                 {ServerData, "tw\xFFo\r\n"},
                                                 {ClientData, "three\r\n"}});
};

TEST(TelnetEscapedTest, DoublesEveryCommandByteAndNothingElse) {
    EXPECT_EQ(TelnetEscaped(AsBytes("\xFF\xFEplain\xFF\xFF")),
              ByteBuffer(AsBytes("\xFF\xFF\xFEplain\xFF\xFF\xFF\xFF").begin(),
                         AsBytes("\xFF\xFF\xFEplain\xFF\xFF\xFF\xFF").end()));
    EXPECT_TRUE(TelnetEscaped({}).empty());
}

TEST(OwnLoopbackPeerTest, TheKernelsTableNamesTheUserOfTheCallersSocket) {
    const Descriptor listener(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(FreePort()), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    ASSERT_EQ(bind(listener.Number(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener.Number(), 1), 0);
    const Descriptor caller(socket(AF_INET, SOCK_STREAM, 0));
    ASSERT_EQ(connect(caller.Number(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const Descriptor accepted(accept(listener.Number(), nullptr, nullptr));
    sockaddr_in from{};
    socklen_t size = sizeof from;
    getsockname(caller.Number(), reinterpret_cast<sockaddr*>(&from), &size);

    const auto table = [&](uint16_t callerPort, unsigned uid) {
        return Format(
            "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid\n"
            "   0: 0100007F:%04X 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0\n"
            "   1: 0100007F:%04X 0100007F:%04X 01 00000000:00000000 00:00000000 00000000 %5u\n",
            ntohs(address.sin_port), callerPort, ntohs(address.sin_port), uid);
    };
    EXPECT_TRUE(IsOwnLoopbackPeer(accepted, table(ntohs(from.sin_port), geteuid())));
    EXPECT_FALSE(IsOwnLoopbackPeer(accepted, table(ntohs(from.sin_port), geteuid() + 1)));
    EXPECT_FALSE(IsOwnLoopbackPeer(accepted, table(ntohs(from.sin_port) ^ 1, geteuid())));
    EXPECT_FALSE(IsOwnLoopbackPeer(accepted, ""));
}

TEST_F(PlaybackTest, StepsAndAnimatesTheRecordsAndClosesWithTheTerminal) {
    QPointer<CPlaybackDlg> dialog = Open(Client());
    ASSERT_TRUE(dialog);
    // It starts paused.
    EXPECT_FALSE(dialog->PauseAction()->isEnabled());
    EXPECT_TRUE(dialog->TransmitFrameAction()->isEnabled());
    Screenshot(*dialog, "playback");

    dialog->TransmitFrameAction()->trigger();
    ASSERT_TRUE(WaitFor([&] { return Received() == "one\r\n"; }));
    QTest::qWait(500);
    EXPECT_EQ(Received(), "one\r\n");

    dialog->Speed().setValue(54);
    const Duration started = Clock::Monotonic();
    dialog->AnimateAction()->trigger();
    EXPECT_TRUE(dialog->PauseAction()->isEnabled());
    EXPECT_FALSE(dialog->AnimateAction()->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return Received() == "one\r\ntw\xFF\xFFo\r\nthree\r\n"; }));
    // The second comes one step after the first, 18000 / 54 ms.
    EXPECT_GE(Clock::Monotonic() - started, 320ms);
    ASSERT_TRUE(WaitFor([&] { return !dialog->PauseAction()->isEnabled(); }));
    EXPECT_EQ(dialog->Progress(), 100);

    dialog->RewindAction()->trigger();
    EXPECT_EQ(dialog->Progress(), 0);
    dialog->TransmitFrameAction()->trigger();
    ASSERT_TRUE(WaitFor([&] { return Received().ends_with("three\r\none\r\n"); }));

    // Closing the terminal closes the dialog.
    kill(std::stoi(ReadText(pidFile)), SIGTERM);
    EXPECT_TRUE(WaitFor([&] { return dialog.isNull(); }));
}

TEST_F(PlaybackTest, AnotherUsersConnectionGetsNoByte) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    auto intruder = std::async(std::launch::async, [this] {
        return RunProgram({.program = "setpriv",
                           .arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3", "-c",
                                         kIntruder, std::to_string(port)}},
                          30s)
            .output;
    });
    QPointer<CPlaybackDlg> dialog = Open(Client(2));
    ASSERT_TRUE(dialog);
    dialog->TransmitFrameAction()->trigger();
    ASSERT_TRUE(WaitFor([&] { return Received() == "one\r\n"; }));
    ASSERT_TRUE(WaitFor([&] { return intruder.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(intruder.get(), "0\n");
    dialog->StopAction()->trigger();
    EXPECT_TRUE(WaitFor([&] { return dialog.isNull(); }));
}

TEST_F(PlaybackTest, ATerminalThatNeverConnectsOrATakenPortEndsThePlaybackWithAMessage) {
    QPointer<CPlaybackDlg> first =
        Open([](QPoint, uint16_t) { return ProgramCall{.program = "sleep", .arguments = {"60"}}; });
    ASSERT_TRUE(first);
    // Its own thread listens.
    ASSERT_TRUE(WaitFor([&] { return PortTaken(port); }));
    dialogs.ExpectBox(QString("Port %1 of 127.0.0.1 is in use").arg(port));
    QPointer<CPlaybackDlg> second = Open(Client());
    EXPECT_TRUE(WaitFor([&] { return second.isNull(); }));

    dialogs.ExpectBox("Error Loading child process");
    EXPECT_TRUE(WaitFor([&] { return first.isNull(); }));
    EXPECT_TRUE(dialogs.AllAnswered());

    for (const char* terminal : {"false", "no-such-terminal"}) {
        dialogs.ExpectBox("Error Loading child process");
        QPointer<CPlaybackDlg> failed = Open([terminal](QPoint, uint16_t) { return ProgramCall{.program = terminal}; });
        EXPECT_TRUE(WaitFor([&] { return failed.isNull(); })) << terminal;
        EXPECT_TRUE(dialogs.AllAnswered()) << terminal;
    }

    EXPECT_EQ(CPlaybackDlg::Open(app.Data().logs, 12345, &window), nullptr);
}

}  // namespace
}  // namespace ql::test

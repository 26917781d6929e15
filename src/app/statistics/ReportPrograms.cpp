/*
 * Turns a report request into the argument vector of the report program and back, and tells
 * whether a report program already runs in a home. The program that shows its window holds a lock
 * file and listens on a local socket, both in the runtime folder. Another process probes the lock
 * and, when it is held, sends one message to the socket and reads back a one-byte answer. The two
 * vector functions must agree on the flags, since what one writes the other parses.
 */
#include "app/statistics/ReportPrograms.h"

#include <sys/socket.h>
#include <unistd.h>

#include "app/startup/SingleInstance.h"
#include "core/Trace.h"
#include "platform/Clock.h"
#include "platform/Process.h"

namespace ql {
namespace {

constexpr Duration kPeerPatience = 2s;
/// Asks the report program to come forward.
constexpr auto kRaiseCode = ActivationCode{1};

Path RunningLock(const Home& home) {
    return home.RuntimeFolder() / "KTA_Report_Running";
}

Path RaiseSocket(const Home& home) {
    return home.RuntimeFolder() / "KTA_Report_Activate";
}

// Takes the peer's user from the kernel, not from what the peer sends; a query that fails counts
// as a foreign user.
bool IsOwnUser(const Socket& peer) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return getsockopt(peer.Number(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == getuid();
}

}  // namespace

std::vector<std::string> ReporterArgumentsOf(const ReportRequest& request) {
    std::vector<std::string> arguments;
    if (request.underAccount) arguments.emplace_back("-w");
    if (request.openFirstReport) arguments.emplace_back("-q");
    if (request.deleteAtExit) arguments.emplace_back("-e");
    // An empty value drops its flag as well, and the parser then leaves that field empty.
    const auto add = [&arguments](const char* flag, const std::string& value) {
        if (value.empty()) return;
        arguments.emplace_back(flag);
        arguments.push_back(value);
    };
    add("-s", request.snapshot.string());
    add("-d", request.statistics.string());
    add("-t", request.shownTime);
    add("-o", request.output.string());
    return arguments;
}

ReportRequest ParseReporterArguments(const std::vector<std::string>& arguments) {
    ReportRequest request;
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& flag = arguments[at];
        // Moves `at` on to the value, and the loop's own increment then steps past it: in {"-s",
        // "a.mdb", "-q"}, `at` goes from 0 to 1 here and the next flag looked at is "-q".
        const auto value = [&]() -> std::string {
            if (at + 1 >= arguments.size()) throw Error("reporter: " + flag + " needs a value");
            return arguments[++at];
        };
        if (flag == "-q") {
            request.openFirstReport = true;
        } else if (flag == "-e") {
            request.deleteAtExit = true;
        } else if (flag == "-w") {
            request.underAccount = true;
        } else if (flag == "-s") {
            request.snapshot = value();
        } else if (flag == "-d") {
            request.statistics = value();
        } else if (flag == "-t") {
            request.shownTime = value();
        } else if (flag == "-o") {
            request.output = value();
        } else {
            throw Error("usage: reporter [-q] [-e] [-w] [-s SNAPSHOT] [-d STATISTICS] [-t TIME] [-o REPORT.html|.pdf]");
        }
    }
    return request;
}

std::string ReporterTimeText(std::time_t time) {
    return FormatLocalTime(time, "%b %d,%Y %H:%M:%S");
}

Path HelperProgram(std::string_view name) {
    return OwnProgramPath().parent_path() / name;
}

void StartReporter(const ReportRequest& request, const Path& program) {
    StartProgram({.program = program, .arguments = ReporterArgumentsOf(request)});
}

ReporterPresence::ReporterPresence(FileLock running, Socket listener)
    : m_running(std::move(running)), m_listener(std::move(listener)) {}

std::optional<ReporterPresence> ReporterPresence::Hold(const Home& home) {
    // The lock comes before the socket, so a second program gives up here and does not touch the
    // address at which the first one listens.
    std::optional<FileLock> running = FileLock::TryAcquire(RunningLock(home));
    if (!running) return std::nullopt;
    return ReporterPresence(std::move(*running), Socket::ListenLocal(RaiseSocket(home)));
}

bool ReporterPresence::TakeRequest() const {
    try {
        // One connection, taken without waiting for another: this runs on the window's thread.
        const Socket peer(accept4(m_listener.Number(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!peer || !IsOwnUser(peer)) return false;
        const std::optional<Activation> request = ReadLinkMessage(peer, kPeerPatience, {});
        const bool raise = request && request->code == kRaiseCode;
        // The asker accepts only the byte 1; no message, or one with another code, is answered
        // with 0.
        peer.Send(BytesOf(uint8_t{raise}), kPeerPatience);
        return raise;
    } catch (const Error& error) {
        TraceReport(TraceLevel::Warning, "reporter - a request to come forward failed: %s\r\n", error.what());
        return false;
    }
}

// False does not prove that no report program runs: one that holds the lock but refuses, or whose
// connection breaks, gives false too.
bool RaiseRunningReporter(const Home& home) {
    // The lock is only a probe: the temporary gives it back at the end of the condition.
    if (FileLock::TryAcquire(RunningLock(home))) return false;
    try {
        const Socket running = Socket::ConnectLocal(RaiseSocket(home));
        running.Send(LinkMessage({.code = kRaiseCode}), kPeerPatience);
        return running.Receive(kPeerPatience) == ByteBuffer{1};
    } catch (const Error&) {
        return false;
    }
}

}  // namespace ql

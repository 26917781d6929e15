#include "app/startup/ShutdownSignals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>

#include "core/Trace.h"
#include "platform/Error.h"
#include "platform/Socket.h"

namespace ql {
namespace {

sigset_t WatchedSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int number : {SIGTERM, SIGINT, SIGUSR1}) sigaddset(&signals, number);
    return signals;
}

}  // namespace

void ShutdownSignals::Hold() {
    const sigset_t signals = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

ShutdownSignals::ShutdownSignals(std::function<void()> terminate, bool crashSimulation)
    : m_terminate(std::move(terminate)), m_crashSimulation(crashSimulation) {
    const sigset_t signals = WatchedSignals();
    m_signals = Descriptor(signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!m_signals) throw Error("Cannot watch for signals: " + ErrorText());
    m_thread = StartThread("shutdown", [this](const std::stop_token& stop) { ShutdownThreadProc(stop); });
}

void ShutdownSignals::ShutdownThreadProc(const std::stop_token& stop) const {
    TraceWrite("Shutdown thread started. ID = %x\r\n", gettid());
    while (!stop.stop_requested()) {
        signalfd_siginfo received{};
        if (!WaitUntil(Readiness::Readable, m_signals, kForever, stop)) continue;
        if (read(m_signals.Number(), &received, sizeof received) != sizeof received) continue;
        if (received.ssi_signo != SIGUSR1) {
            m_terminate();
        } else if (m_crashSimulation) {
            raise(SIGKILL);
        }
    }
}

}  // namespace ql

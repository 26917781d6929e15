// Turns SIGTERM and SIGINT into an orderly end, and SIGUSR1 into the simulated crash.
#pragma once

#include <functional>

#include "platform/File.h"
#include "platform/WorkerThread.h"

namespace ql {

class ShutdownSignals {
public:
    /// Call first in main, before any thread exists: the signals then wait for the watcher, however early they come.
    static void Hold();

    /// `terminate` is called on a thread of its own. Throws Error.
    ShutdownSignals(std::function<void()> terminate, bool crashSimulation);

private:
    void ShutdownThreadProc(const std::stop_token& stop) const;

    const std::function<void()> m_terminate;
    const bool m_crashSimulation;
    Descriptor m_signals;
    WorkerThread m_thread;
};

}  // namespace ql

// Lets one program run per home, and carries the activation exchange by which others reach it.
#pragma once

#include <functional>

#include "core/Home.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/Socket.h"
#include "platform/WorkerThread.h"

namespace ql {

enum class ActivationCode : int32_t {
    Raise = 0,         ///< a second start asks for the window
    TestControl = 81,  ///< in a test run: argument 1 ends it at once, 2 lets its time run out
};

struct Activation {
    ActivationCode code{};
    int32_t argument = 0;
};

class AlreadyRunning : public Error {
public:
    using Error::Error;
};

class SingleInstance {
public:
    /// Called on a thread of its own; answers whether the request was carried out.
    using Handler = std::function<bool(Activation)>;

    /// Throws AlreadyRunning when another program holds the home.
    explicit SingleInstance(const Home& home);

    /// Requests that arrive earlier wait until this is called.
    void Serve(Handler handler);
    void StopServing() { m_thread.Stop(); }

    /// The running program's answer; false too when there is none.
    static bool Send(const Home& home, Activation request);

private:
    FileLock m_running;
    Socket m_listener;
    WorkerThread m_thread;
};

}  // namespace ql

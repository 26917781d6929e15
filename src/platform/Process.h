// Starts other programs: by argument vector, without a shell, our descriptors or our capabilities, and under the
// impersonated account if there is one.
#pragma once

#include <sys/types.h>

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/File.h"

namespace ql {

struct ProgramCall {
    Path program;  ///< a name without '/' is looked up in PATH
    std::vector<std::string> arguments;
    std::string input;  ///< all that the program reads on its standard input
    Path folder;        ///< where it starts; empty: our own working folder
    /// Added to our environment as NAME=value; a secret travels here rather than where `ps` shows it.
    std::vector<std::string> environment;
};

struct ProgramResult {
    int status = 0;       ///< the exit status, or 128 plus the signal that ended it
    bool killed = false;  ///< by us, at the time limit or at a stop request
    std::string output;   ///< the beginning of its standard output and error

    bool Succeeded() const { return status == 0; }
};

/// Starts the program and leaves it to itself. Throws Error when it cannot be started.
void StartProgram(const ProgramCall& call);

/// Runs the program to its end, or to ours: a crash of ours kills it. Throws Error when it cannot be started.
ProgramResult RunProgram(const ProgramCall& call, Duration limit, const std::stop_token& stop = {});

/// A program of ours that runs beside us, such as a loader or the console, and that we may wait for. It is killed
/// when we crash, and when this ends while it still runs; it may choose to outlive a clean end of the thread that
/// started it.
class ChildProcess {
public:
    ChildProcess() = default;
    /// Throws Error when it cannot be started.
    explicit ChildProcess(const ProgramCall& call);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    /// Kills a program that still runs.
    ~ChildProcess();

    explicit operator bool() const { return m_pid > 0; }
    /// 0 when none was started.
    int Id() const { return m_pid; }
    bool HasEnded() const;
    /// True once it has ended within the time.
    bool WaitForEnd(Duration limit, const std::stop_token& stop = {}) const;
    /// Readable once the program has ended.
    const Descriptor& EndSignal() const { return m_end; }
    void Kill() const;
    /// Gives it the time to end by itself, then kills it, and reaps it.
    void Stop(Duration patience);

private:
    int m_pid = 0;
    Descriptor m_end;
};

/// Starts the program as our child. Throws Error when it cannot be started.
ChildProcess StartChild(const ProgramCall& call);

/// The running executable; our other programs stand beside it.
Path OwnProgramPath();

}  // namespace ql

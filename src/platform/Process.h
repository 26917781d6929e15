// Starts other programs: by argument vector, without a shell, our descriptors or our capabilities, and under the
// impersonated account if there is one.
#pragma once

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

/// The running executable; our other programs stand beside it.
Path OwnProgramPath();

}  // namespace ql

// The program's switches.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "platform/Clock.h"
#include "platform/File.h"

namespace ql {

/// A run that traces for a set time and then ends.
struct TestRun {
    enum class Mode { Rules, Statistics };

    Mode mode = Mode::Rules;
    Seconds duration = 0;
    uint32_t protocolMask = 0;  ///< a bit for each session type

    std::string Describe() const;
};

struct CommandLine {
    bool automatic = false;            ///< -S
    bool accountLogon = false;         ///< -S or -W: work under the stored account
    std::optional<Path> viewedFolder;  ///< -V FOLDER
    std::string user;                  ///< -U NAME
    std::string password;              ///< -P PASSWORD
    std::optional<TestRun> test;       ///< -A MINUTES or -R MINUTES, with -M MASK
};

/// Takes the arguments after the program's name. A switch begins with '-' or '/', in either case, and its value is the
/// rest of the argument or the next one. The password is blanked in place, so that the process list does not show it.
/// Throws Error for -V without a folder.
CommandLine ParseCommandLine(std::span<char*> arguments);

}  // namespace ql

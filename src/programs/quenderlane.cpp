// The monitor.
#include "app/ProgramMain.h"
#include "app/startup/ShutdownSignals.h"
#include "shell/Monitor.h"

int main(int argc, char** argv) {
    ql::ShutdownSignals::Hold();
    return ql::ProgramMain(argc, argv, [](std::span<char*> arguments) {
        return ql::RunMonitor(ql::Home::FromEnvironment(), ql::ParseCommandLine(arguments));
    });
}

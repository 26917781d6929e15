// The monitor.
#include "app/ProgramMain.h"
#include "app/Unattended.h"
#include "app/startup/ShutdownSignals.h"

int main(int argc, char** argv) {
    ql::ShutdownSignals::Hold();
    return ql::ProgramMain(argc, argv, [](std::span<char*> arguments) {
        return ql::RunUnattended(ql::Home::FromEnvironment(), ql::ParseCommandLine(arguments));
    });
}

// Shows the reports of a snapshot and the statistics database, or writes them into a file.
#include "app/ProgramMain.h"
#include "stats/reports/ReporterWindow.h"

int main(int argc, char** argv) {
    return ql::ProgramMain(
        argc, argv, [](std::span<char*> arguments) { return ql::RunReporter(ql::Home::FromEnvironment(), arguments); });
}

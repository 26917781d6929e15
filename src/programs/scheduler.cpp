// Writes the reports on the chosen days at the chosen time; the main program starts it.
#include "app/ProgramMain.h"
#include "app/statistics/ReportScheduler.h"

int main(int argc, char** argv) {
    return ql::ProgramMain(argc, argv, [](std::span<char*> arguments) {
        return ql::RunScheduler(ql::Home::FromEnvironment(), arguments);
    });
}

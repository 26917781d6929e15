// Loads the statistics that the main program dumps into the statistics and snapshot databases.
#include "app/ProgramMain.h"
#include "app/statistics/StatLoader.h"

int main(int argc, char** argv) {
    return ql::ProgramMain(
        argc, argv, [](std::span<char*> arguments) { return ql::RunLoader(ql::Home::FromEnvironment(), arguments); });
}

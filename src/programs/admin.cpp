// Recovers a workspace after an unclean end; the main program runs it by itself.
#include "app/ProgramMain.h"
#include "app/recovery/Recovery.h"

int main(int argc, char** argv) {
    return ql::ProgramMain(argc, argv, [](std::span<char*> arguments) {
        return ql::RunAdmin(ql::Home::FromEnvironment(), arguments) ? 0 : ql::kRecoveryIncomplete;
    });
}

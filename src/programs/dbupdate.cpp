// Brings the rules database of a workspace up to the current version.
#include <cstdio>

#include "core/Home.h"
#include "core/Settings.h"
#include "core/Workspace.h"
#include "rules/db/RulesFile.h"

int main(int argc, char** argv) try {
    using namespace ql;
    if (argc < 2 || !std::filesystem::is_directory(argv[argc - 1])) {
        throw Error("usage: dbupdate /AUTOEXIT [/QZSERVICE] WORKSPACE-FOLDER");
    }
    const CRegProfile settings(Home::FromEnvironment().SettingsFile());
    const Workspace workspace(argv[argc - 1]);
    RulesFile(workspace, settings).Upgrade();
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "dbupdate: %s\n", error.what());
    return 1;
}

#include "core/Home.h"

#include <cstdlib>

#include "platform/Error.h"

namespace ql {
namespace {

constexpr const char* kFolderName = "quenderlane";

Path Variable(const char* name) {
    const char* const value = std::getenv(name);
    return value ? value : "";
}

Path XdgFolder(const char* variable, const char* belowHome) {
    if (const Path named = Variable(variable); named.is_absolute()) return named / kFolderName;
    const Path home = Variable("HOME");
    if (home.empty()) throw Error("Neither QUENDERLANE_HOME nor HOME is set.");
    return home / belowHome / kFolderName;
}

}  // namespace

Home Home::FromEnvironment() {
    if (const Path folder = Variable("QUENDERLANE_HOME"); !folder.empty()) return Home(folder);
    Home home;
    home.m_config = XdgFolder("XDG_CONFIG_HOME", ".config");
    home.m_state = XdgFolder("XDG_STATE_HOME", ".local/state");
    home.m_data = XdgFolder("XDG_DATA_HOME", ".local/share");
    // Not XDG_RUNTIME_DIR: a desktop session has it and a cron job has not, yet both must meet at one lock.
    home.m_runtime = home.m_state / "run";
    return home;
}

Home::Home(const Path& folder)
    : m_config(std::filesystem::absolute(folder)), m_state(m_config), m_data(m_config), m_runtime(m_config / "run") {}

void Home::Prepare() const {
    for (const Path& folder : {m_config, m_state, m_data, m_runtime}) {
        if (!MakePrivateFolder(folder)) throw FileError("create", folder);
        // One that was there before us may still let others in to the settings and the traffic.
        if (!KeepFolderPrivate(folder)) throw FileError("protect", folder);
    }
}

}  // namespace ql

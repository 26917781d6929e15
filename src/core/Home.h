// Where one installation keeps its things: all in QUENDERLANE_HOME when that is set, else in the XDG folders.
#pragma once

#include "platform/File.h"

namespace ql {

class Home {
public:
    static Home FromEnvironment();
    explicit Home(const Path& folder);

    /// Makes the folders that are missing. Throws Error.
    void Prepare() const;

    Path SettingsFile() const { return m_config / "settings.toml"; }
    Path CoderKeyFile() const { return m_config / "coder.key"; }
    Path TraceFile() const { return m_state / "qz.log"; }
    Path DefaultWorkspace() const { return m_data / "workspace"; }
    /// The content engines' lists that updates replace; the installed ones belong to root.
    Path EngineFolder() const { return m_data / "engines"; }
    /// For locks and sockets.
    const Path& RuntimeFolder() const { return m_runtime; }

private:
    Home() = default;

    Path m_config;
    Path m_state;
    Path m_data;
    Path m_runtime;
};

}  // namespace ql

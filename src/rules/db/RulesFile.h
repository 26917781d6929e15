// The file vodata/Rules.mdb of a workspace: making it, opening it and bringing it up to date.
#pragma once

#include <memory>
#include <string>

#include "platform/Database.h"

namespace ql {

class CRegProfile;
class Workspace;

/// Version 1.4.1.4, the only one that the program works with.
inline constexpr int32_t kRulesVersion = 1040104;

/// Every failure throws Error, with the file's name and the reason, and leaves the file as it was.
class RulesFile {
public:
    /// The upgrade program is "dbupdate" beside the running one unless another is named.
    RulesFile(const Workspace& workspace, const CRegProfile& settings, Path updater = {});

    /// Makes the file with the first policy when there is none, and tells whether it did.
    bool CreateIfMissing() const;
    /// Read-only in a viewed workspace. An older file goes through the upgrade program first. Opening takes some
    /// 25 ms, so it is done once for each operation; in between, the file is free for others.
    std::unique_ptr<Database> Open() const;
    /// The upgrade program's work: adds what the file lacks, and changes none of the user's rows.
    void Upgrade() const;

private:
    std::unique_ptr<Database> Connect() const;
    bool CheckVersion(const Database& database) const;
    void RunDBUpdate() const;
    std::string Password() const;

    const Workspace& m_workspace;
    const CRegProfile& m_settings;
    Path m_updater;
};

/// Writes the setting of the file's password, with its default, where there is none.
void StoreDefaultRulesPassword(CRegProfile& settings);

}  // namespace ql

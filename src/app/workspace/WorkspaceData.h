// Everything that a run collects: the tables, trees and lists of a workspace, and its session logs.
#pragma once

#include <functional>
#include <vector>

#include "core/SavedTable.h"
#include "core/Workspace.h"
#include "protocols/addresses/AddrTable.h"
#include "rules/detection/SecViolThreshold.h"
#include "store/MyNetwork.h"
#include "store/activity/OtherActivityFile.h"
#include "store/activity/StatTree.h"
#include "store/lists/AlertList.h"
#include "store/lists/NewActivityList.h"
#include "store/lists/ViolationList.h"
#include "store/log/SessionLogFolder.h"
#include "store/tables/LoginUserTable.h"
#include "store/tables/OtherServicesTable.h"
#include "store/tables/StationTable.h"
#include "store/tables/TextTable.h"
#include "store/tree/SessionTrees.h"

namespace ql {

enum class ClearScope { KeepStations, Everything };

/// Each member locks itself.
struct WorkspaceData {
    WorkspaceData(const Workspace& workspace, CRegProfile& settings, const Options& options, NoticeSink& notices,
                  ServiceNames serviceNames);

    /// Returns the names of the damaged files; their tables hold what stood before the damage, which is often
    /// nothing. Throws Error for a file that cannot be read.
    std::vector<std::string> LoadWorkspaceData();
    /// Tells the user of a damaged file what its table kept.
    std::string DamageText(const std::string& file);
    /// The lists whose tabs were switched off go, with their files. The recent activity stays, since the detection of
    /// scans reads it.
    void DropHiddenLists();
    /// Throws Error, and then leaves the old files.
    void Save(const Path& logFolder);

    /// Whether a session, a log, an alert or a violation is there.
    bool HasDataToKeep();
    /// Counters about to be reset are reported first.
    void SetBeforeStatisticsReset(std::function<void()> report) { m_beforeStatisticsReset = std::move(report); }
    void ResetStatistics();
    /// Empties the tables in memory; nothing may be filling them.
    void Clear(ClearScope scope);

    const Workspace& workspace;
    const Options& options;
    NoticeSink& notices;
    CMyNetwork network;
    SessionLogFolder logs;
    ViolationList violations;
    AlertList alerts;
    CStationTable clients;
    CStationTable servers;
    CTextTable userNames{TextTableKind::UserNames};
    CTextTable miscTexts{TextTableKind::MiscTexts};
    CAddrTable mailAddresses;
    CLoginUserTable loginUsers;
    COtherServicesTable otherServices;
    NewActivityList newActivity;
    CSecViolThreshold detection;
    OtherActivityFile agedActivity;
    CStatTree recentActivity;
    SessionTrees trees;

private:
    std::vector<SavedTable*> Tables();

    std::function<void()> m_beforeStatisticsReset;
};

}  // namespace ql

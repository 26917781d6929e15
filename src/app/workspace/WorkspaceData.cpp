#include "app/workspace/WorkspaceData.h"

#include "app/workspace/WorkspaceFiles.h"
#include "core/Options.h"

namespace ql {

WorkspaceData::WorkspaceData(const Workspace& workspace, CRegProfile& settings, const Options& options,
                             NoticeSink& notices, ServiceNames serviceNames)
    : workspace(workspace),
      options(options),
      notices(notices),
      network(settings),
      logs(workspace.LogFolder(), CBlowfish(settings), notices),
      violations(options),
      alerts(settings),
      clients(StationSide::Client, network, options, notices),
      servers(StationSide::Server, network, options, notices),
      mailAddresses(options, logs, clients, servers),
      newActivity(clients, servers, options),
      detection(settings, options, network, violations),
      agedActivity(workspace.Folder(), clients, servers, std::move(serviceNames)),
      recentActivity(&detection, options.saveOtherActivityOnClear ? &agedActivity : nullptr),
      trees(logs, IncludedStations(clients, servers)) {
    clients.ReportSpoofingTo(violations);
    trees.SetLoggedRecordReader([this](const EventRecord& record) { mailAddresses.OnMailRecord(record); });
}

/// Those that hold ids come before the tables that give them out.
std::vector<SavedTable*> WorkspaceData::Tables() {
    std::vector<SavedTable*> tables{&trees.Sessions(), &trees.Blocks(), &alerts, &violations, &recentActivity};
    if (options.showOtherServicesTab) tables.push_back(&otherServices);
    if (options.showNewActivityTab) tables.push_back(&newActivity);
    if (options.ShowsUserStatistics()) tables.push_back(&loginUsers);
    tables.insert(tables.end(), {&clients, &servers, &userNames, &miscTexts, &mailAddresses});
    return tables;
}

std::vector<std::string> WorkspaceData::LoadWorkspaceData() {
    const OnDamage onDamage = workspace.IsViewing() ? OnDamage::LeaveAlone : OnDamage::SetAside;
    std::vector<std::string> damaged;
    for (SavedTable* table : Tables()) {
        if (LoadTable(*table, workspace.LogFolder(), onDamage) == LoadResult::Damaged) {
            damaged.emplace_back(table->FileName());
        }
    }
    if (!workspace.IsViewing()) FileLooseLogs(workspace);
    logs.SetWorkspace(workspace.LogFolder());
    // A leaf whose log is gone must not come to show another session's.
    logs.RaiseNextId(std::min(trees.Sessions().HighestLogId(), INT32_MAX - 1) + 1);
    return damaged;
}

std::string WorkspaceData::DamageText(const std::string& file) {
    const Path path = workspace.LogFolder() / file;
    KeptRows kept;
    for (const SavedTable* table : Tables()) {
        if (table->FileName() == file) kept = table->Kept();
    }
    if (kept.count == 0) return Format("%s is damaged, so its table starts empty.", path);
    if (kept.count == 1) return Format("%s is damaged. The %s read before the damage is kept.", path, kept.one);
    return Format("%s is damaged. The %u %s read before the damage are kept.", path, kept.count, kept.many);
}

void WorkspaceData::DropHiddenLists() {
    for (const auto& [shown, list] : {std::pair<bool, SavedTable*>(options.showOtherServicesTab, &otherServices),
                                      {options.showNewActivityTab, &newActivity}}) {
        if (shown) continue;
        list->Clear();
        std::error_code ignored;
        std::filesystem::remove(workspace.LogFolder() / list->FileName(), ignored);
    }
}

void WorkspaceData::Save(const Path& logFolder) {
    const std::vector<SavedTable*> tables = Tables();
    SaveTables(std::vector<const SavedTable*>(tables.begin(), tables.end()), logFolder);
}

bool WorkspaceData::HasDataToKeep() {
    // Logs count by themselves: a lost or damaged tree must never cost them.
    return !trees.Sessions().IsEmpty() || !trees.Blocks().IsEmpty() || alerts.Count() > 0 || violations.Count() > 0 ||
           !logs.ListLogs().empty();
}

void WorkspaceData::ResetStatistics() {
    if (m_beforeStatisticsReset) m_beforeStatisticsReset();
    servers.ResetCounters();
    clients.ResetCounters();
    loginUsers.ResetCounters();
    recentActivity.Reset();
    otherServices.Reset();
}

void WorkspaceData::Clear(ClearScope scope) {
    mailAddresses.DropQueuedMessages();
    trees.Clear();
    miscTexts.Clear();
    newActivity.Clear();
    ResetStatistics();
    if (scope == ClearScope::KeepStations) return;
    for (SavedTable* table : std::initializer_list<SavedTable*>{&loginUsers, &userNames, &clients, &servers,
                                                                &mailAddresses, &alerts, &violations}) {
        table->Clear();
    }
}

}  // namespace ql

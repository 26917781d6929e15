#include "app/startup/WorkspaceUse.h"

#include <algorithm>

#include "app/recovery/Recovery.h"
#include "app/workspace/WorkspaceFiles.h"
#include "core/Ascii.h"
#include "core/Notices.h"
#include "core/strings/App.h"
#include "platform/Error.h"
#include "platform/Process.h"
#include "platform/WorkerThread.h"
#include "store/log/SessionLogFolder.h"

namespace ql {
namespace {

bool HoldsLogs(const Path& folder) {
    return std::ranges::any_of(ListFolder(folder), [](const std::filesystem::directory_entry& entry) {
        if (entry.is_directory() && !entry.is_symlink()) return HoldsLogs(entry.path());
        return SessionLogFolder::IdOfFile(entry.path()) != kNoLog;
    });
}

}  // namespace

WorkspaceUse::WorkspaceUse(const Workspace& workspace, const CommandLine& line, Installation& installation,
                           NoticeSink& notices)
    : m_workspace(workspace), m_installation(installation) {
    const MarkState mark = Claim();
    if (mark == MarkState::InUse) throw Error(Text(Str::WorkspaceInUse, workspace.Folder()));
    m_status = ReadStatus();

    const bool viewing = workspace.IsViewing();
    const bool endedUncleanly = mark == MarkState::Stale || (m_status == DataStatus::Unsaved && !viewing);
    if (!endedUncleanly) return;
    if (!line.test && installation.settings.GetInt("Options", "Recover workspace automatically", 1) != 0) {
        TraceWrite("Invoking recovery: Lock = %d, DataStatus = %d, ViewMode = %d\r\n", mark, m_status, viewing);
        const RecoveryOutcome outcome = RunRecovery(line.automatic, notices);
        m_recoveryOwed = outcome != RecoveryOutcome::Done;
        if (outcome == RecoveryOutcome::Failed) {
            notices.Post(notice::MessageBox{notice::MessageBox::Severity::Error, Text(Str::RecoveryFailed), {}, true});
        }
    }
    m_status = DataStatus::Unsaved;
}

WorkspaceUse::~WorkspaceUse() {
    if (!m_recoveryOwed || !m_workspace.IsViewing()) m_claim.UnlockWorkspace();
}

void WorkspaceUse::Adopt(WorkspaceClaim claim) {
    m_claim.UnlockWorkspace();
    m_claim = std::move(claim);
    m_recoveryOwed = false;
}

MarkState WorkspaceUse::Claim() {
    if (!m_workspace.IsViewing()) {
        m_workspace.Prepare();
        return m_claim.LockWorkspace(m_workspace);
    }
    if (!IsValidWorkspace(m_workspace.Folder())) throw Error(Text(Str::InvalidWorkspace, m_workspace.Folder()));
    try {
        return m_claim.LockWorkspace(m_workspace);
    } catch (const Error&) {
        // A read-only folder can be viewed, though neither claimed nor recovered.
        return CheckWorkspaceLock(m_workspace).state == MarkState::InUse ? MarkState::InUse : MarkState::Absent;
    }
}

/// The status is the home's and may be lost, or be about another workspace; what lies in the folder outweighs it.
DataStatus WorkspaceUse::ReadStatus() const {
    if (m_workspace.IsViewing()) return DataStatus::Saved;
    const std::optional<DataStatus> stored = m_installation.ReadDataStatus();
    const bool hasTree = exists(m_workspace.LogFolder() / "Sessions.dat");
    if (stored.value_or(DataStatus::Cleared) == DataStatus::Cleared && hasTree) return DataStatus::Unsaved;
    if (stored != DataStatus::Cleared && !hasTree && HoldsLogs(m_workspace.LogFolder())) return DataStatus::Unsaved;
    return stored.value_or(DataStatus::Cleared);
}

WorkspaceUse::RecoveryOutcome WorkspaceUse::RunRecovery(bool unattended, NoticeSink& notices) {
    ProgramCall call{
        OwnProgramPath().replace_filename("admin"),
        {Format("/t%d", m_installation.settings.GetInt("Autosave", "Interval", 20)), unattended ? "/ss" : "/s"}};
    if (m_workspace.IsViewing()) call.arguments.insert(call.arguments.end(), {"/v", m_workspace.Folder()});
    try {
        const ProgramResult result = RunProgram(call, kForever);
        m_installation.settings.Reload();
        const bool incomplete = result.status == kRecoveryIncomplete;
        if (!result.Succeeded() && !incomplete) {
            TraceWrite("%s ended with status %d: %s", call.program, result.status, result.output);
            return RecoveryOutcome::Failed;
        }
        // It names only what it set aside or could not read.
        if (!result.output.empty()) {
            TraceWrite("%s", TrimRight(result.output));
            notices.Post(notice::MessageBox{notice::MessageBox::Severity::Warning,
                                            incomplete ? "The workspace was recovered in part after an unclean end."
                                                       : "The workspace was recovered after an unclean end.",
                                            std::string(TrimRight(result.output))});
        }
        return incomplete ? RecoveryOutcome::Incomplete : RecoveryOutcome::Done;
    } catch (const Error& error) {
        TraceWrite("%s", error.what());
        return RecoveryOutcome::Failed;
    }
}

}  // namespace ql

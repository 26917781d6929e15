// Takes a workspace into use: claims it, finds out what the last run left, and has it recovered if need be.
#pragma once

#include "app/startup/CommandLine.h"
#include "app/startup/Installation.h"
#include "core/Workspace.h"

namespace ql {

class NoticeSink;

class WorkspaceUse {
public:
    /// Throws Error for a folder that is no workspace, or that another program is using.
    WorkspaceUse(const Workspace& workspace, const CommandLine& line, Installation& installation, NoticeSink& notices);
    /// A workspace that still waits for its recovery keeps the mark.
    ~WorkspaceUse();

    /// False when the last run ended with its data cleared.
    bool IsDataKept() const { return m_status != DataStatus::Cleared; }
    /// Logs may be missing from the trees, so the next start should recover them.
    bool IsRecoveryOwed() const { return m_recoveryOwed; }
    void OweRecovery() { m_recoveryOwed = true; }

    /// After the program has moved to another folder: releases the old one and keeps the claim on the new one.
    void Adopt(WorkspaceClaim claim);

private:
    MarkState Claim();
    DataStatus ReadStatus() const;
    enum class RecoveryOutcome { Done, Incomplete, Failed };
    RecoveryOutcome RunRecovery(bool unattended, NoticeSink& notices);

    const Workspace& m_workspace;
    Installation& m_installation;
    WorkspaceClaim m_claim;
    DataStatus m_status = DataStatus::Unsaved;
    bool m_recoveryOwed = false;
};

}  // namespace ql

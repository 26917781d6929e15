// The dialog that schedules the switch between the primary and the secondary workspace, and says what it does.
#pragma once

#include <QDialog>

#include "app/workspace/WorkspaceOperations.h"

class QCheckBox;
class QLineEdit;
class QTimeEdit;

namespace ql {

class DayButtons;

/// Accepting it stores the settings; one that cannot be stored is said, and the dialog stays.
class CSwitchWorkspaceDlg final : public QDialog {
public:
    /// The result of Switch Now: the settings are stored, and the switch is due at once.
    static constexpr int kSwitchNow = 2;

    CSwitchWorkspaceDlg(WorkspaceOperations& operations, const Path& current, QWidget* parent);

    void accept() override;

private:
    /// False when they were refused, which is said.
    bool Store(bool forSwitchNow);
    void BrowseFolder();
    void BrowseProgram();
    /// Clearing the stations clears the workspace and resets the statistics too.
    void ApplyOptionRule();

    WorkspaceOperations& m_operations;
    SwitchSettings m_settings;
    QCheckBox* const m_enabled;
    QLineEdit* const m_folder;
    DayButtons* m_days = nullptr;
    QTimeEdit* const m_time;
    QLineEdit* const m_program;
    QCheckBox* const m_snapshot;
    QCheckBox* const m_clearStations;
    QCheckBox* const m_clear;
    QCheckBox* const m_reset;
};

}  // namespace ql

// The two small dialogs of the reports: Start Reporter, which may first take a snapshot and bring the statistics up to
// date, and the report schedule, whose days, time and folder the report scheduler reads.
#pragma once

#include <QDialog>
#include <array>

#include "app/statistics/ReportScheduler.h"

class QCheckBox;
class QLineEdit;
class QTimeEdit;

namespace ql {

class DayButtons;

class CStartReporterDlg final : public QDialog {
public:
    /// A snapshot can be taken only when the trees hold sessions.
    CStartReporterDlg(bool snapshotAllowed, QWidget* parent);

    bool TakeSnapshot() const;
    bool UpdateStatistics() const;

private:
    QCheckBox* const m_takeSnapshot;
    QCheckBox* const m_updateStatistics;
};

/// Accepting it stores the schedule; one that cannot be stored is said, and the dialog stays.
class CReportScheduleDlg final : public QDialog {
public:
    CReportScheduleDlg(CRegProfile& settings, const Home& home, QWidget* parent);

    void accept() override;

private:
    void BrowseFolder();

    CRegProfile& m_settings;
    DayButtons* m_days = nullptr;
    QTimeEdit* const m_time;
    QLineEdit* const m_folder;
    QCheckBox* const m_onSwitch;
};

}  // namespace ql

#include "dialogs/ReportDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "controls/DayButtons.h"
#include "controls/DialogButtons.h"
#include "controls/FolderBrowser.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"

namespace ql {

CStartReporterDlg::CStartReporterDlg(bool snapshotAllowed, QWidget* parent)
    : QDialog(parent),
      m_takeSnapshot(new QCheckBox("&Take Snapshot")),
      m_updateStatistics(new QCheckBox("&Update Statistics")) {
    setWindowTitle("Start Reporter");
    m_takeSnapshot->setChecked(snapshotAllowed);
    m_takeSnapshot->setEnabled(snapshotAllowed);
    m_takeSnapshot->setToolTip("Write the sessions, blocked connections and violations into a new snapshot first");
    m_updateStatistics->setToolTip("Bring the statistics database up to the traffic of this moment first");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_takeSnapshot);
    layout->addWidget(m_updateStatistics);
    layout->addWidget(OkCancel(*this));
}

bool CStartReporterDlg::TakeSnapshot() const {
    return m_takeSnapshot->isChecked();
}

bool CStartReporterDlg::UpdateStatistics() const {
    return m_updateStatistics->isChecked();
}

CReportScheduleDlg::CReportScheduleDlg(CRegProfile& settings, const Home& home, QWidget* parent)
    : QDialog(parent),
      m_settings(settings),
      m_time(new QTimeEdit),
      m_folder(new QLineEdit),
      m_onSwitch(new QCheckBox("Also a report at each &workspace switch")) {
    const ReportSchedule schedule = ReadSchedule(settings, home);
    setWindowTitle("Report Scheduler");
    m_days = new DayButtons(schedule.days);
    m_time->setDisplayFormat("HH:mm");
    m_time->setTime(QTime(schedule.minute / 60, schedule.minute % 60));
    m_folder->setText(DisplayLine(schedule.folder.string()));
    m_folder->setToolTip("Each report is written into this folder as a web page named after its time");
    m_onSwitch->setChecked(schedule.onSwitch);
    m_onSwitch->setToolTip("A snapshot is taken before each switch, and the report covers the workspace left");
    auto* browse = new QPushButton("&Browse...");
    connect(browse, &QPushButton::clicked, this, &CReportScheduleDlg::BrowseFolder);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(browse);
    auto* folderLabel = BuddyLabel("Report &folder:", m_folder);
    auto* timeLabel = BuddyLabel("T&ime:", m_time);

    auto* form = new QFormLayout;
    form->addRow("Days:", m_days);
    form->addRow(timeLabel, m_time);
    form->addRow(folderLabel, folderRow);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        PlainLabel("The reports are written on these days at this time, also while nobody is logged on."));
    layout->addLayout(form);
    layout->addWidget(m_onSwitch);
    layout->addWidget(OkCancel(*this));
}

void CReportScheduleDlg::BrowseFolder() {
    if (const std::optional<Path> folder =
            BrowseForFolder(this, "Report Folder", m_folder->text().toStdString(), FolderUse::Write)) {
        m_folder->setText(DisplayLine(folder->string()));
    }
}

void CReportScheduleDlg::accept() {
    ReportSchedule schedule;
    schedule.days = m_days->Days();
    schedule.minute = m_time->time().hour() * 60 + m_time->time().minute();
    schedule.folder = m_folder->text().trimmed().toStdString();
    schedule.onSwitch = m_onSwitch->isChecked();
    if (schedule.days == 0) return ShowWarning(this, "Choose at least one day.");
    if (schedule.folder.empty() || !schedule.folder.is_absolute())
        return ShowWarning(this, "Choose the folder of the reports by its full path.");
    if (!WriteSchedule(m_settings, schedule)) return ShowError(this, "The schedule could not be stored.");
    QDialog::accept();
}

}  // namespace ql

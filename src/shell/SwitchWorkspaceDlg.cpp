#include "shell/SwitchWorkspaceDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

#include "controls/DayButtons.h"
#include "controls/DialogButtons.h"
#include "controls/FolderBrowser.h"
#include "controls/Help.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/Workspace.h"
#include "platform/Error.h"

namespace ql {
namespace {

/// A folder line with its Browse button.
QHBoxLayout* WithBrowse(QLineEdit* edit, QAbstractButton* browse) {
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(browse);
    return row;
}

}  // namespace

CSwitchWorkspaceDlg::CSwitchWorkspaceDlg(WorkspaceOperations& operations, const Path& current, QWidget* parent)
    : QDialog(parent),
      m_operations(operations),
      m_settings(operations.GetSwitchSettings()),
      m_enabled(new QCheckBox("&Enable switching workspace")),
      m_folder(new QLineEdit(QString::fromStdString(m_settings.secondary.string()))),
      m_time(new QTimeEdit(QTime(m_settings.minuteOfDay / 60, m_settings.minuteOfDay % 60))),
      m_program(new QLineEdit(QString::fromStdString(m_settings.program))),
      m_snapshot(new QCheckBox("Ta&ke snapshot before switching workspace")),
      m_clearStations(new QCheckBox("Clear stations in the \"Switch to...\" workspace")),
      m_clear(new QCheckBox("&Clear \"Switch to...\" workspace")),
      m_reset(new QCheckBox("Reset statistics in the \"Switch to...\" works&pace")) {
    setWindowTitle("Switch Workspace " + QString::fromStdString(current.string()));
    SetHelpContext(this, help::SwitchWorkspace);
    m_enabled->setChecked(m_settings.enabled);
    m_snapshot->setChecked(m_settings.snapshot);
    m_snapshot->setToolTip("Leave a snapshot of the statistics in the folder that the switch leaves");
    m_clearStations->setChecked(m_settings.clearStations);
    m_clear->setChecked(m_settings.clear);
    m_reset->setChecked(m_settings.resetStatistics);
    m_time->setDisplayFormat("HH:mm");
    m_folder->setPlaceholderText("The folder that the workspace switches to");
    m_program->setPlaceholderText("None");
    m_program->setToolTip("Started after each switch with the folder left and the name DDMMYYYY.qz3");

    m_days = new DayButtons(m_settings.days);

    auto* browseFolder = new QPushButton("&Browse...");
    connect(browseFolder, &QPushButton::clicked, this, &CSwitchWorkspaceDlg::BrowseFolder);
    auto* browseProgram = new QPushButton("Br&owse...");
    connect(browseProgram, &QPushButton::clicked, this, &CSwitchWorkspaceDlg::BrowseProgram);
    connect(m_clearStations, &QCheckBox::toggled, this, &CSwitchWorkspaceDlg::ApplyOptionRule);

    auto* form = new QFormLayout;
    form->addRow(m_enabled);
    form->addRow(BuddyLabel("&Secondary workspace:", m_folder), WithBrowse(m_folder, browseFolder));
    form->addRow("Days:", m_days);
    form->addRow("T&ime:", m_time);
    form->addRow(BuddyLabel("&Run application (batch file):", m_program), WithBrowse(m_program, browseProgram));
    form->addRow(m_snapshot);
    form->addRow(m_clearStations);
    form->addRow(m_clear);
    form->addRow(m_reset);

    auto* buttons = OkCancel(*this);
    QPushButton* now = buttons->addButton("Switch &Now", QDialogButtonBox::ActionRole);
    now->setToolTip("Store these settings and switch to the secondary workspace at once");
    connect(now, &QPushButton::clicked, this, [this] {
        if (Store(true)) done(kSwitchNow);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    ApplyOptionRule();
}

void CSwitchWorkspaceDlg::ApplyOptionRule() {
    const bool stations = m_clearStations->isChecked();
    if (stations) {
        m_clear->setChecked(true);
        m_reset->setChecked(true);
    }
    m_clear->setEnabled(!stations);
    m_reset->setEnabled(!stations);
}

void CSwitchWorkspaceDlg::BrowseFolder() {
    const Path start = m_folder->text().isEmpty() ? Path() : Path(m_folder->text().toStdString()).parent_path();
    if (const std::optional<Path> folder =
            BrowseForFolder(this, QText(Str::NewWorkspaceTitle), start, FolderUse::Write)) {
        m_folder->setText(QString::fromStdString(folder->string()));
    }
}

void CSwitchWorkspaceDlg::BrowseProgram() {
    const QString program =
        QFileDialog::getOpenFileName(this, QText(Str::RunOnSwitchTitle), m_program->text(), {}, nullptr,
                                     QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    if (!program.isEmpty()) m_program->setText(program);
}

void CSwitchWorkspaceDlg::accept() {
    if (Store(false)) QDialog::accept();
}

bool CSwitchWorkspaceDlg::Store(bool forSwitchNow) {
    SwitchSettings chosen = m_settings;
    chosen.enabled = m_enabled->isChecked();
    chosen.days = m_days->Days();
    chosen.minuteOfDay = m_time->time().hour() * 60 + m_time->time().minute();
    chosen.secondary = m_folder->text().trimmed().toStdString();
    chosen.program = m_program->text().trimmed().toStdString();
    chosen.snapshot = m_snapshot->isChecked();
    chosen.clearStations = m_clearStations->isChecked();
    chosen.clear = m_clear->isChecked();
    chosen.resetStatistics = m_reset->isChecked();
    return ReportingErrors(this, [&] { m_operations.SetSwitchSettings(chosen, forSwitchNow); });
}

}  // namespace ql

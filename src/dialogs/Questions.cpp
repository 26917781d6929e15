#include "dialogs/Questions.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include "controls/Help.h"
#include "controls/PlainText.h"
#include "dialogs/IconDialog.h"

namespace ql {
namespace {

struct CClearDataDlg final : IconDialog {
    explicit CClearDataDlg(QWidget* parent) : IconDialog("Clear", "clear", Tone::Warning, parent) {
        Body()->addWidget(PlainLabel("Clear logged data?"));
        Body()->addWidget(clearStations);
        clearStations->setToolTip("Also forget the stations, users, alerts and violations");
        NameButtons("&Yes", "&No");
    }

    QCheckBox* const clearStations = new QCheckBox("Clear &Station Information");
};

struct CCompactDataDlg final : IconDialog {
    CCompactDataDlg(size_t alerts, size_t violations, QWidget* parent)
        : IconDialog("Compact Data", "warning", Tone::Warning, parent) {
        Body()->addWidget(PlainLabel("There is a lot of memory space used for:"));
        Body()->addWidget(PlainLabel("    " + NumberText(alerts) + " alert notifications;"));
        Body()->addWidget(PlainLabel("    " + NumberText(violations) + " security violation notifications."));
        Body()->addWidget(
            PlainLabel("Holding them may slow down Quenderlane-3 perfomance. What would you like to do?"));

        auto* group = new QGroupBox("I'd like to");
        auto* olderThan = new QRadioButton("Clear items &older than");
        auto* grid = new QGridLayout(group);
        grid->addWidget(clearAll, 0, 0);
        grid->addWidget(olderThan, 1, 0);
        grid->addWidget(days, 1, 1);
        grid->addWidget(PlainLabel("days"), 1, 2);
        grid->setColumnStretch(2, 1);
        Body()->addWidget(group);

        clearAll->setChecked(true);
        days->setRange(1, 10);
        days->setEnabled(false);
        connect(olderThan, &QRadioButton::toggled, days, &QWidget::setEnabled);
        NameButtons("OK", "Leave as is");
    }

    QRadioButton* const clearAll = new QRadioButton("&Clear all items");
    QSpinBox* const days = new QSpinBox;
};

struct CTerminateServiceDlg final : IconDialog {
    explicit CTerminateServiceDlg(QWidget* parent)
        : IconDialog("Terminate Quenderlane-3 Service", "exit", Tone::Accent, parent) {
        Body()->addWidget(logOff);
        Body()->addWidget(new QRadioButton("&Exit and Terminate service"));
        logOff->setChecked(true);
        logOff->setMinimumWidth(44 * fontMetrics().horizontalAdvance('0'));
    }

    QRadioButton* const logOff = new QRadioButton("&Logoff current user");
};

}  // namespace

std::optional<ClearScope> AskClearData(QWidget* parent) {
    CClearDataDlg dialog(parent);
    SetHelpContext(&dialog, help::ClearData);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.clearStations->isChecked() ? ClearScope::Everything : ClearScope::KeepStations;
}

std::optional<int> AskCompactData(size_t alerts, size_t violations, QWidget* parent) {
    CCompactDataDlg dialog(alerts, violations, parent);
    SetHelpContext(&dialog, help::CompactData);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.clearAll->isChecked() ? -1 : dialog.days->value();
}

std::optional<ServiceEnd> AskTerminateService(QWidget* parent) {
    CTerminateServiceDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.logOff->isChecked() ? ServiceEnd::LogOff : ServiceEnd::Terminate;
}

}  // namespace ql

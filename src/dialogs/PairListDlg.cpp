#include "dialogs/PairListDlg.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/DialogButtons.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/Options.h"

namespace ql {

PairListDlg::PairListDlg(const QString& title, const PairSides& sides, Description describe, QWidget* parent)
    : QDialog(parent),
      m_rows(sides.Rows()),
      m_describe(std::move(describe)),
      m_list(new QListWidget),
      m_description(PlainLabel()),
      m_extras(new QVBoxLayout) {
    setWindowTitle(title);
    for (const SidePair pair : m_rows) m_list->addItem(DisplayLine(sides.RowText(pair)));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setMinimumWidth(std::min(m_list->sizeHintForColumn(0) + 24, 640));
    m_description->setWordWrap(true);
    m_description->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_description->setMargin(6);
    m_description->setMinimumHeight(m_description->fontMetrics().lineSpacing() * 3 + 12);

    auto* buttons = OkCancel(*this);
    connect(m_list, &QListWidget::currentRowChanged, this, &PairListDlg::ShowDescription);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &PairListDlg::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_description);
    layout->addLayout(m_extras);
    layout->addWidget(buttons);
    m_list->setCurrentRow(0);
    m_list->setFocus();
}

void PairListDlg::ShowDescription(int row) {
    m_description->setText(row >= 0 ? m_describe(m_rows.at(row).Code()) : QString());
}

void PairListDlg::accept() {
    const int row = m_list->currentRow();
    if (row < 0 || !m_define) return;
    // The operator must not believe that traffic is blocked when it is not: a failure keeps the dialog open.
    if (const std::optional<std::string> failure = m_define(m_rows.at(row))) {
        ShowError(this, m_failure, DisplayText(*failure));
        return;
    }
    QDialog::accept();
}

bool RefuseWhileViewing(bool viewing, QWidget* parent) {
    if (viewing) ShowWarning(parent, QText(Str::ViewOnlyOptions));
    return viewing;
}

}  // namespace ql

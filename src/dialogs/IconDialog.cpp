#include "dialogs/IconDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ql {

IconDialog::IconDialog(const QString& title, const QString& icon, Tone tone, QWidget* parent)
    : QDialog(parent), m_body(new QVBoxLayout) {
    setWindowTitle(title);
    auto* picture = new QLabel;
    picture->setPixmap(Icon(icon, tone).pixmap(QSize(40, 40), devicePixelRatioF()));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_accept = buttons->button(QDialogButtonBox::Ok);
    m_reject = buttons->button(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setContentsMargins(20, 20, 20, 16);
    grid->setSpacing(18);
    grid->addWidget(picture, 0, 0, Qt::AlignTop);
    grid->addLayout(m_body, 0, 1);
    grid->addWidget(buttons, 1, 0, 1, 2);
    m_body->setSpacing(8);
}

void IconDialog::NameButtons(const QString& accept, const QString& reject) {
    m_accept->setText(accept);
    m_reject->setText(reject);
}

QLineEdit* IconDialog::MakePasswordEdit() {
    auto* edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    edit->setMinimumWidth(24 * edit->fontMetrics().horizontalAdvance('0'));
    return edit;
}

void IconDialog::Revisit(QLineEdit* edit) {
    edit->setFocus();
    edit->selectAll();
}

}  // namespace ql

/*
 * OkCancel builds the button box without a parent and ties its two signals to the dialog's own
 * accept and reject slots.
 */
#include "controls/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>

namespace ql {

QDialogButtonBox* OkCancel(QDialog& dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

}  // namespace ql

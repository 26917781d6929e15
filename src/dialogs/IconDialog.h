// The shape of the small dialogs: an icon, the fields beside it, the buttons below.
#pragma once

#include <QDialog>

#include "controls/Icons.h"

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ql {

class IconDialog : public QDialog {
protected:
    IconDialog(const QString& title, const QString& icon, Tone tone, QWidget* parent);

    QVBoxLayout* Body() const { return m_body; }
    void NameButtons(const QString& accept, const QString& reject);

    static QLineEdit* MakePasswordEdit();
    /// Sends the user back to a field.
    static void Revisit(QLineEdit* edit);

private:
    QVBoxLayout* const m_body;
    QPushButton* m_accept;
    QPushButton* m_reject;
};

}  // namespace ql

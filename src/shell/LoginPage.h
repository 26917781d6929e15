// All that the frame shows while nobody is logged on.
#pragma once

#include <QWidget>

class QDialog;
class QLabel;
class QPushButton;

namespace ql {

class LoginPage final : public QWidget {
public:
    explicit LoginPage(QAction* logOn, QWidget* parent = nullptr);

    /// Runs the log-on dialog below the logo and the name, in place of the hint and the button, which it would cover.
    int Ask(QDialog& dialog);

private:
    QLabel* m_name;
    QLabel* m_hint;
    QPushButton* m_button;
};

}  // namespace ql

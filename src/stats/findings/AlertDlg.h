// One alert message in a small window without a caption. Several may be open, in a cascade.
#pragma once

#include <QFrame>
#include <string_view>

namespace ql {

class CAlertDlg final : public QFrame {
    Q_OBJECT

public:
    /// The pop-up holds its own copy of the texts, and deletes itself when it is closed.
    static void Open(std::string_view message, std::string_view sender, QWidget* owner);
    /// The open ones, oldest first.
    static QList<CAlertDlg*> All();
    static void CloseAll();

private:
    CAlertDlg(std::string_view message, std::string_view sender, QWidget* owner);

    QPoint PlaceAfter(const CAlertDlg* newest) const;
    void OnCloseButton();
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    int m_number = 0;  ///< higher than that of every older pop-up
};

}  // namespace ql

// A small pane of details beside the mouse, in the colours of a tool tip. The next key or click closes it.
#pragma once

#include <QFrame>
#include <QIcon>

class QFormLayout;

namespace ql {

class InfoPopup final : public QFrame {
    Q_OBJECT

public:
    /// Labels and values are plain text. It deletes itself once closed.
    static InfoPopup* Show(QWidget* owner, QPoint globalPosition, const QIcon& icon, const QString& title,
                           const QList<std::pair<QString, QString>>& lines);

    QString Text() const;

private:
    explicit InfoPopup(QWidget* owner);

    void PlaceAt(QPoint globalPosition);
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

    QFormLayout* const m_form;
};

}  // namespace ql

// A small button in a corner of a view, which opens the view's context menu.
#pragma once

#include <QToolButton>

namespace ql {

/// A click reaches the view as a context-menu event, so the view needs no code for it. In a scrolling view it keeps
/// clear of the header and the scroll bars.
class CCornerButton final : public QToolButton {
    Q_OBJECT

public:
    explicit CCornerButton(QWidget* view, Qt::Corner corner = Qt::TopRightCorner);

    /// The button lies `dx` to the left of the corner and `dy` above it.
    void MoveToCorner(Qt::Corner corner, int dx = 0, int dy = 0);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Place();
    void OpenMenu();

    QWidget* const m_surface;
    Qt::Corner m_corner{};
    QPoint m_offset;
};

}  // namespace ql

// A small button in a corner of a view, which opens the view's context menu.
#pragma once

#include <QToolButton>

class QAbstractScrollArea;

namespace ql {

/// A click reaches the view as a context-menu event, so the view needs no code for it. In a scrolling view it stands
/// at the top of the vertical scroll bar, which stays shown while the button is, so that it covers no row; elsewhere it
/// lies over the corner.
class CCornerButton final : public QToolButton {
    Q_OBJECT

public:
    explicit CCornerButton(QWidget* view, Qt::Corner corner = Qt::TopRightCorner);

    /// Over the corner: the button lies `dx` to the left of the corner and `dy` above it.
    void MoveToCorner(Qt::Corner corner, int dx = 0, int dy = 0);
    void setVisible(bool visible) override;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void Place();
    void OpenMenu();

    QWidget* const m_view;
    /// What receives the context-menu event: the view, or the viewport of a scrolling view.
    QWidget* const m_surface;
    /// Null when the button lies over the corner.
    QAbstractScrollArea* m_scrolling = nullptr;
    Qt::ScrollBarPolicy m_policy = Qt::ScrollBarAsNeeded;
    bool m_shown = true;
    Qt::Corner m_corner{};
    QPoint m_offset;
};

}  // namespace ql

#include "controls/QZMiniFrameWnd.h"

#include <QKeyEvent>

namespace ql {

CQZMiniFrameWnd::CQZMiniFrameWnd(const QString& title, QSize size, QWidget* owner) : QWidget(owner, Qt::Tool) {
    setWindowTitle(title);
    resize(size);
}

void CQZMiniFrameWnd::Present() {
    if (!testAttribute(Qt::WA_Moved) && parentWidget()) {
        move(parentWidget()->mapToGlobal(parentWidget()->rect().center()) - rect().center());
    }
    showNormal();
    raise();
    activateWindow();
}

void CQZMiniFrameWnd::keyPressEvent(QKeyEvent* event) {
    if (event != QKeySequence::Cancel) return QWidget::keyPressEvent(event);
    close();
}

}  // namespace ql

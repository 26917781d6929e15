// The base of the floating tool windows.
#pragma once

#include <QWidget>

namespace ql {

/// Stays above its owner. Closing it, also with Escape, only hides it.
class CQZMiniFrameWnd : public QWidget {
    Q_OBJECT

public:
    CQZMiniFrameWnd(const QString& title, QSize size, QWidget* owner);

    /// Shows it, in front and with the keyboard.
    void Present();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace ql

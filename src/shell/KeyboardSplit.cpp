#include "shell/KeyboardSplit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSplitter>

namespace ql {
namespace {

constexpr int kStep = 16;

/// Lies over the bar, in the highlight colour, for as long as it has the focus.
class Grip final : public QWidget {
public:
    explicit Grip(QSplitter* splitter) : QWidget(splitter->handle(1)), m_splitter(splitter) {
        setAttribute(Qt::WA_DeleteOnClose);
        setBackgroundRole(QPalette::Highlight);
        setAutoFillBackground(true);
        setGeometry(parentWidget()->rect());
    }

private:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if (key == Qt::Key_Left || key == Qt::Key_Up) return Move(-kStep);
        if (key == Qt::Key_Right || key == Qt::Key_Down) return Move(kStep);
        if (key == Qt::Key_Escape) m_splitter->setSizes(m_sizesBefore);
        if (m_focusBefore) m_focusBefore->setFocus();
        close();
    }

    void focusOutEvent(QFocusEvent*) override { close(); }

    void Move(int distance) {
        const QList<int> sizes = m_splitter->sizes();
        m_splitter->setSizes({sizes[0] + distance, sizes[1] - distance});
    }

    QSplitter* const m_splitter;
    const QList<int> m_sizesBefore = m_splitter->sizes();
    const QPointer<QWidget> m_focusBefore = QApplication::focusWidget();
};

}  // namespace

void StartKeyboardSplit(QSplitter* splitter) {
    auto* grip = new Grip(splitter);
    grip->show();
    grip->setFocus();
}

}  // namespace ql

// Asks how much of a large log to load. It is part of the pane, so that stepping through a tree is never held up.
#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace ql {

class LargeLogBar final : public QFrame {
    Q_OBJECT

public:
    explicit LargeLogBar(QWidget* parent = nullptr);

    void Ask(uint64_t size);
    /// While only the start of the log is shown.
    void OfferRest(uint64_t size);

signals:
    /// Up to this file offset.
    void LoadRequested(uint64_t limit);

private:
    QLabel* const m_text;
    QPushButton* const m_loadStart;
};

}  // namespace ql

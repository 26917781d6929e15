// The line of guidance in an empty pane.
#pragma once

#include <QTreeWidget>

namespace ql {

/// Call it at the end of paintEvent, with the viewport of a scrolling widget.
void PaintGuidance(QWidget* surface, const QString& text);

/// A tree of a few rows that says, while it has none and takes input, what an empty one means.
class GuidedTreeWidget final : public QTreeWidget {
public:
    explicit GuidedTreeWidget(QString guidance, QWidget* parent = nullptr);

private:
    void paintEvent(QPaintEvent* event) override;

    QString m_guidance;
};

}  // namespace ql

// The line of guidance in an empty pane.
#pragma once

class QString;
class QWidget;

namespace ql {

/// Call it at the end of paintEvent, with the viewport of a scrolling widget.
void PaintGuidance(QWidget* surface, const QString& text);

}  // namespace ql

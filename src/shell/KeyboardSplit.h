// Moves a splitter's bar with the keyboard.
#pragma once

class QSplitter;

namespace ql {

/// From now on the arrow keys move the bar. Escape puts it back; any other key, or a click, leaves it where it is.
void StartKeyboardSplit(QSplitter* splitter);

}  // namespace ql

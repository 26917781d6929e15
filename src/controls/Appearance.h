// The look that all our windows share.
#pragma once

class QPalette;

namespace ql {

/// Call once, when the QApplication exists. The desktop's colour scheme, as its settings portal tells it, chooses light
/// or dark; the desktop's palette serves where it has one of that scheme, and ours where not. The variable
/// QUENDERLANE_THEME, "light" or "dark", chooses one of ours whatever the desktop says. Windows are kept within their
/// screens from then on.
void SetUpAppearance();

/// A dark palette is one whose windows are darker than their text.
bool IsDark(const QPalette& palette);

}  // namespace ql

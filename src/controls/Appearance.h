// The look that all our windows share.
#pragma once

namespace ql {

/// Call once, when the QApplication exists. The desktop's palette serves; where Qt finds none, ours does. The variable
/// QUENDERLANE_THEME, "light" or "dark", chooses one of ours.
void SetUpAppearance();

}  // namespace ql

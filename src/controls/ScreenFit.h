// Keeps every window and dialog within the screen that it opens on, at any size and scale of that screen.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace ql {

/// What a window manager's frame takes around a window before the window has been shown and its frame is known.
inline constexpr QMargins kFrameAllowance{4, 32, 4, 4};

/// Call once, when the QApplication exists. From then on a window that is larger than its screen is made smaller as
/// it opens, and a dialog whose controls cannot all fit gets a scroll bar around them, its buttons kept below.
void FitWindowsToScreens();

/// The area that the inside of the window may take on its screen: the screen's available area less its frame.
QRect RoomFor(const QWidget& window);

}  // namespace ql

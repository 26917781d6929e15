// Our icons and signal colours, which follow the palette from light to dark.
#pragma once

#include <QColor>
#include <QIcon>

namespace ql {

enum class Tone { Plain, Muted, Accent, Good, Warning, Danger };

/// Legible as text on the current palette.
QColor ToneColor(Tone tone);

/// resources/icons/NAME.svg, with its "currentColor" in the tone. Cheap enough to call for every row painted.
QIcon Icon(const QString& name, Tone tone = Tone::Plain);

/// The icons of a tool bar within a pane or a floating window, which are smaller than the frame's.
inline constexpr QSize kPaneToolIconSize{16, 16};

}  // namespace ql

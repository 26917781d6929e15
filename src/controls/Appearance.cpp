#include "controls/Appearance.h"

#include <QApplication>
#include <QPalette>

#include "controls/FlatStyle.h"
#include "controls/Icons.h"

namespace ql {
namespace {

struct Colors {
    QColor window, base, alternateBase, button, text, faintText, highlight, link;
};

const Colors kLight{0xF3F4F6, 0xFFFFFF, 0xF7F8FA, 0xF6F7F9, 0x1D2229, 0x878E98, 0x2F74C8, 0x1B62B5};
const Colors kDark{0x2B2E33, 0x1E2024, 0x24272B, 0x363A40, 0xE3E6EA, 0x7B818A, 0x2F66A8, 0x74B3F5};

QPalette PaletteOf(const Colors& colors) {
    QPalette palette(colors.button, colors.window);
    palette.setColor(QPalette::Base, colors.base);
    palette.setColor(QPalette::AlternateBase, colors.alternateBase);
    palette.setColor(QPalette::Highlight, colors.highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, colors.link);
    palette.setColor(QPalette::PlaceholderText, colors.faintText);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, colors.text);
        palette.setColor(QPalette::Disabled, role, colors.faintText);
    }
    palette.setColor(QPalette::Disabled, QPalette::Base, colors.window);
    return palette;
}

}  // namespace

void SetUpAppearance() {
    QApplication::setApplicationName("Quenderlane");
    QApplication::setStyle(new FlatStyle);
    QApplication::setWindowIcon(Icon("quenderlane"));

    const QByteArray theme = qgetenv("QUENDERLANE_THEME");
    const bool desktopHasNone = QApplication::palette().window() == QApplication::style()->standardPalette().window();
    if (theme == "dark") {
        QApplication::setPalette(PaletteOf(kDark));
    } else if (theme == "light" || desktopHasNone) {
        QApplication::setPalette(PaletteOf(kLight));
    }
}

}  // namespace ql

#include "controls/Appearance.h"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleOption>

#include "controls/Icons.h"

namespace ql {
namespace {

struct Colors {
    QColor window, base, alternateBase, button, text, faintText, highlight, link;
};

const Colors kLight{0xF3F4F6, 0xFFFFFF, 0xF7F8FA, 0xF6F7F9, 0x1D2229, 0x9AA0A8, 0x2F74C8, 0x1B62B5};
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

/// The desktop's style with airier rows, and our icons in the message boxes.
class Style final : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override {
        QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
        if (type == CT_ItemViewItem) size.setHeight(std::max(size.height(), option->fontMetrics.height() + 7));
        return size;
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* result) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons || hint == SH_EtchDisabledText) return 0;
        return QProxyStyle::styleHint(hint, option, widget, result);
    }

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
        switch (icon) {
            case SP_MessageBoxInformation:
                return Icon("info", Tone::Accent);
            case SP_MessageBoxQuestion:
                return Icon("question", Tone::Accent);
            case SP_MessageBoxWarning:
                return Icon("warning", Tone::Warning);
            case SP_MessageBoxCritical:
                return Icon("error", Tone::Danger);
            default:
                return QProxyStyle::standardIcon(icon, option, widget);
        }
    }
};

}  // namespace

void SetUpAppearance() {
    QApplication::setApplicationName("quenderlane");
    QApplication::setApplicationDisplayName("Quenderlane");
    QApplication::setStyle(new Style);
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

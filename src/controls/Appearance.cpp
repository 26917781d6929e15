#include "controls/Appearance.h"

#include <QApplication>
#include <QPalette>
#ifdef QL_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

#include "controls/FlatStyle.h"
#include "controls/Icons.h"
#include "controls/ScreenFit.h"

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

enum class Scheme { Unsaid, Light, Dark };

/// The settings portal's colour scheme: 1 prefers dark, 2 light, 0 says nothing. A desktop without the portal must not
/// hold up the start, hence the short wait.
Scheme PortalScheme() {
#ifdef QL_HAVE_QTDBUS
    constexpr int kPatienceMs = 250;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return Scheme::Unsaid;
    QDBusMessage read = QDBusMessage::createMethodCall(
        "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "Read");
    read << QString("org.freedesktop.appearance") << QString("color-scheme");
    const QDBusMessage reply = bus.call(read, QDBus::Block, kPatienceMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return Scheme::Unsaid;
    QVariant value = reply.arguments().constFirst();
    // The answer is a variant within a variant.
    while (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    const uint scheme = value.toUInt();
    return scheme == 1 ? Scheme::Dark : scheme == 2 ? Scheme::Light : Scheme::Unsaid;
#else
    return Scheme::Unsaid;
#endif
}

Scheme VariableScheme() {
    const QByteArray theme = qgetenv("QUENDERLANE_THEME");
    return theme == "dark" ? Scheme::Dark : theme == "light" ? Scheme::Light : Scheme::Unsaid;
}

}  // namespace

void SetUpAppearance() {
    QApplication::setApplicationName("Quenderlane");
    QApplication::setStyle(new FlatStyle);
    QApplication::setWindowIcon(Icon("quenderlane"));
    FitWindowsToScreens();

    const QPalette desktop = QApplication::palette();
    const bool desktopHasNone = desktop.window() == QApplication::style()->standardPalette().window();
    const Scheme variable = VariableScheme();
    const Scheme wanted = variable != Scheme::Unsaid ? variable : PortalScheme();
    // The desktop's own palette serves where it agrees with the scheme; ours stands in where it has none or differs.
    if (variable == Scheme::Unsaid && !desktopHasNone &&
        (wanted == Scheme::Unsaid || (wanted == Scheme::Dark) == IsDark(desktop))) {
        return;
    }
    QApplication::setPalette(PaletteOf(wanted == Scheme::Dark ? kDark : kLight));
}

bool IsDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

}  // namespace ql

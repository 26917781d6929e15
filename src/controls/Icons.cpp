/*
 * Draws SVG icons in a colour worked out from the current palette. Icon wraps a TintedIcon engine
 * in a QIcon; each painting asks the engine for a pixmap, which comes from QPixmapCache or is
 * rendered from the resource. ToneColor supplies the colours and can be used without an icon.
 */
#include "controls/Icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace ql {
namespace {

// A share of 1 gives pure ink and 0 pure paper. Black on white at 0.82 makes each channel 0.18, a
// dark grey.
QColor Blend(const QColor& ink, const QColor& paper, float share) {
    const auto mix = [share](float a, float b) { return a * share + b * (1 - share); };
    return QColor::fromRgbF(mix(ink.redF(), paper.redF()), mix(ink.greenF(), paper.greenF()),
                            mix(ink.blueF(), paper.blueF()));
}

/// Takes its colour when it paints, so that an icon outlives a change of palette.
class TintedIcon final : public QIconEngine {
public:
    TintedIcon(QString name, Tone tone) : m_name(std::move(name)), m_tone(tone) {}

    QIconEngine* clone() const override { return new TintedIcon(m_name, m_tone); }

    void paint(QPainter* painter, const QRect& area, QIcon::Mode mode, QIcon::State state) override {
        const qreal scale = painter->device()->devicePixelRatioF();
        // Rendered in device pixels and then marked with the scale: an area of 16 at a ratio of 2
        // gets a picture of 32 that still covers 16 logical pixels.
        QPixmap picture = pixmap(area.size() * scale, mode, state);
        picture.setDevicePixelRatio(scale);
        QRect square({}, picture.deviceIndependentSize().toSize());
        // The picture is as wide as the shorter side, so it is centred in an oblong area.
        square.moveCenter(area.center());
        painter->drawPixmap(square, picture);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        const QString color = ColorFor(mode).name();
        // The colour is part of the key, so after a change of palette the old picture is simply no
        // longer found.
        const QString key = m_name + color + QString::number(side);
        QPixmap picture;
        // An area without width or height gives a null pixmap and leaves the cache alone.
        if (side > 0 && !QPixmapCache::find(key, &picture)) {
            picture = Render(side, color);
            QPixmapCache::insert(key, picture);
        }
        return picture;
    }

private:
    QColor ColorFor(QIcon::Mode mode) const {
        const QPalette palette = QGuiApplication::palette();
        // Normal and Active both fall through to the tone.
        if (mode == QIcon::Selected) return palette.highlightedText().color();
        if (mode == QIcon::Disabled) return Blend(palette.windowText().color(), palette.window().color(), 0.3F);
        return ToneColor(m_tone);
    }

    QPixmap Render(int side, const QString& color) const {
        QPixmap picture(side, side);
        picture.fill(Qt::transparent);
        QFile file(":/icons/" + m_name + ".svg");
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("There is no icon \"%s\".", qPrintable(m_name));
            // The transparent picture is cached like any other, so the warning does not return at
            // every painting.
            return picture;
        }
        QPainter painter(&picture);
        // The colour is put into the SVG text before it is parsed.
        QSvgRenderer(file.readAll().replace("currentColor", color.toLatin1())).render(&painter);
        return picture;
    }

    const QString m_name;
    const Tone m_tone;
};

}  // namespace

QColor ToneColor(Tone tone) {
    const QPalette palette = QGuiApplication::palette();
    const QColor ink = palette.windowText().color();
    const QColor paper = palette.window().color();
    // Dark means that the window is darker than its text, whatever the two colours are.
    const bool dark = paper.lightness() < ink.lightness();
    switch (tone) {
        case Tone::Plain:
            return Blend(ink, paper, 0.82F);
        case Tone::Muted:
            return Blend(ink, paper, 0.58F);
        case Tone::Accent:
            return dark ? 0x74B3F5 : 0x1B62B5;
        case Tone::Good:
            return dark ? 0x62CB8B : 0x1B7F45;
        case Tone::Warning:
            return dark ? 0xEDB458 : 0xA86400;
        case Tone::Danger:
            return dark ? 0xF5867E : 0xC0322B;
    }
    return ink;
}

QIcon Icon(const QString& name, Tone tone) {
    return QIcon(new TintedIcon(name, tone));
}

}  // namespace ql

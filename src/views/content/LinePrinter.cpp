#include "views/content/LinePrinter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

namespace ql {
namespace {

/// Cut to the width of the page.
QStringList PageLines(const QStringList& lines, int width) {
    QStringList cut;
    for (const QString& line : lines) {
        if (line.isEmpty()) cut << line;
        for (qsizetype at = 0; at < line.size(); at += width) cut << line.mid(at, width);
    }
    return cut;
}

}  // namespace

int CharactersPerLine(QPrinter& printer, const QFont& font) {
    const QFontMetrics metrics(font, &printer);
    return std::max(1, static_cast<int>(printer.pageRect(QPrinter::DevicePixel).width()) /
                           std::max(1, metrics.horizontalAdvance('W')));
}

void PrintLines(QPrinter& printer, const QFont& font, const QStringList& lines, int ruledLines) {
    QPainter painter;
    if (!painter.begin(&printer)) return;
    painter.setFont(font);
    const QFontMetrics metrics(font, &printer);
    const int width = CharactersPerLine(printer, font);
    const QRect page = printer.pageRect(QPrinter::DevicePixel)
                           .toRect()
                           .translated(-printer.pageRect(QPrinter::DevicePixel).toRect().topLeft());
    const int height = metrics.lineSpacing();
    const QStringList header = PageLines(lines.mid(0, ruledLines), width);
    const QStringList body = PageLines(lines.mid(ruledLines), width);

    qsizetype next = 0;
    do {
        int y = 0;
        const auto draw = [&](const QString& line) {
            painter.drawText(0, y + metrics.ascent(), line);
            y += height;
        };
        if (!header.isEmpty()) {
            painter.drawLine(0, y, page.width(), y);
            y += height / 2;
            for (const QString& line : header) draw(line);
            painter.drawLine(0, y, page.width(), y);
            y += height / 2;
        }
        // At least one line a page, however small the page.
        if (next < body.size()) draw(body[next++]);
        while (next < body.size() && y + height <= page.height()) draw(body[next++]);
        if (next < body.size()) printer.newPage();
    } while (next < body.size());
    painter.end();
}

}  // namespace ql

#include "controls/PlainText.h"

#include <QApplication>
#include <QDateTime>
#include <QFontDatabase>
#include <QLabel>
#include <QLocale>

#include "core/text/CodePage.h"

namespace ql {
namespace {

bool DisturbsLine(QChar character) {
    const char16_t code = character.unicode();
    const bool breaksOrTurns = (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
    return breaksOrTurns || character.category() == QChar::Other_Control;
}

}  // namespace

QString DisplayText(std::string_view bytes) {
    return QString::fromStdString(ToDisplayUtf8(bytes));
}

QString DisplayLine(std::string_view bytes) {
    QString line = DisplayText(bytes);
    std::replace_if(line.begin(), line.end(), DisturbsLine, QChar(' '));
    return line;
}

QString WithoutMnemonic(QString text) {
    return text.replace('&', "&&");
}

QString PlainToolTip(const QString& text) {
    return text.isEmpty() ? text : "<p style='white-space:pre-wrap'>" + text.toHtmlEscaped() + "</p>";
}

QLabel* PlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* BuddyLabel(const QString& text, QWidget* field) {
    auto* label = new QLabel(text);
    label->setBuddy(field);
    return label;
}

QString NumberText(uint64_t number) {
    QLocale locale;
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(qulonglong{number});
}

QString TimeText(Seconds time) {
    return QDateTime::fromSecsSinceEpoch(time).toString("yyyy-MM-dd HH:mm:ss");
}

QFont MonospaceFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(QApplication::font().pointSizeF());
    return font;
}

}  // namespace ql

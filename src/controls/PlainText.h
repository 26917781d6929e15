// Texts for widgets. What came from the wire or from a file is only ever shown: never markup, never a mnemonic.
#pragma once

#include <QFont>
#include <QString>
#include <string>
#include <string_view>

#include "core/Strings.h"
#include "platform/Clock.h"

class QLabel;
class QWidget;

namespace ql {

/// Captured bytes, or our own UTF-8, with their line breaks.
QString DisplayText(std::string_view bytes);
/// For a row or a title: control characters, and marks that turn the writing direction, become blanks.
QString DisplayLine(std::string_view bytes);

/// An entry of the string table.
template <class... Arguments>
QString QText(const StringEntry& entry, const Arguments&... arguments) {
    return DisplayText(Text(entry, arguments...));
}

/// For a menu item, a button or a tab, where '&' would mark a key.
QString WithoutMnemonic(QString text);
/// For a tool tip, which would take text that looks like markup as such.
QString PlainToolTip(const QString& text);
QLabel* PlainLabel(const QString& text = {}, QWidget* parent = nullptr);
/// Our own text, whose mnemonic moves the focus to `field`.
QLabel* BuddyLabel(const QString& text, QWidget* field);

/// With the locale's digit groups.
QString NumberText(uint64_t number);
/// Local date and time, to the second.
QString TimeText(Seconds time);

QFont MonospaceFont();

}  // namespace ql

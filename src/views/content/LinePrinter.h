// Prints lines of text in a fixed-width font, as many to a page as fit; a line wider than the page goes on in the next.
#pragma once

#include <QFont>
#include <QStringList>

class QPrinter;

namespace ql {

/// `ruledLines` are drawn between two rules, such as the titles of a list's columns, on every page.
void PrintLines(QPrinter& printer, const QFont& font, const QStringList& lines, int ruledLines = 0);
/// How many characters of `font` a line of the page holds.
int CharactersPerLine(QPrinter& printer, const QFont& font);

}  // namespace ql

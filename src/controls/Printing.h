// Printing from a window: one printer set up one way, the dialog that asks for it, the preview, and a PDF file.
#pragma once

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace ql {

/// Lays the pages out on the printer, such as a document's `print` or a painter's drawing.
using PrintPages = std::function<void(QPrinter& printer)>;

struct PrintChoices {
    QString title;  ///< of the print dialog; empty keeps its own
    bool landscape = false;
    bool offerSelection = false;  ///< the dialog offers to print only the selection (`QPrinter::Selection`)
};

/// Asks the user for a printer and prints the pages on it, saying so when the printer fails; false when the user
/// cancelled.
bool AskAndPrint(QWidget* parent, const PrintPages& pages, const PrintChoices& choices = {});
/// Shows the pages as they will be printed, from where the user can print them.
void ShowPrintPreview(QWidget* parent, const PrintPages& pages);
/// Prints the pages into that PDF file.
void PrintToPdf(const QString& file, const PrintPages& pages);

}  // namespace ql

#include "controls/Printing.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/Views.h"

namespace ql {

bool AskAndPrint(QWidget* parent, const PrintPages& pages, const PrintChoices& choices) {
    QPrinter printer(QPrinter::HighResolution);
    if (choices.landscape) printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, parent);
    if (!choices.title.isEmpty()) dialog.setWindowTitle(choices.title);
    if (choices.offerSelection) dialog.setOption(QAbstractPrintDialog::PrintSelection);
    if (dialog.exec() != QDialog::Accepted) return false;
    pages(printer);
    // Such as a file that cannot be written, or a printer that has gone.
    if (printer.printerState() == QPrinter::Error) ShowError(parent, QText(Str::PrinterFailed));
    return true;
}

void ShowPrintPreview(QWidget* parent, const PrintPages& pages) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, parent);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&pages](QPrinter* target) { pages(*target); });
    dialog.exec();
}

void PrintToPdf(const QString& file, const PrintPages& pages) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    pages(printer);
}

}  // namespace ql

/*
 * Builds the program's message and question boxes and waits for their answers. They all come from
 * MakeMessageBox, which keeps the texts plain; Show and Ask run the box and destroy it afterwards,
 * Confirm reduces the answer to a bool, and ReportingErrors turns an exception into an error box.
 */
#include "controls/MessageBoxes.h"

#include <QApplication>
#include <memory>

#include "controls/PlainText.h"

namespace ql {
namespace {

void Show(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& detail) {
    // Destroyed as soon as it closes; otherwise each box would stay with its parent until that
    // goes.
    std::unique_ptr<QMessageBox>(MakeMessageBox(parent, icon, text, detail))->exec();
}

}  // namespace

QMessageBox* MakeMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& detail) {
    auto* box = new QMessageBox(icon, QApplication::applicationDisplayName(), {}, QMessageBox::Ok, parent);
    // The default format guesses, and would render a text containing HTML tags as rich text.
    box->setTextFormat(Qt::PlainText);
    // The box's own field for details would take markup.
    box->setText(detail.isEmpty() ? text : text + "\n\n" + detail);
    return box;
}

void ShowInformation(QWidget* parent, const QString& text, const QString& detail) {
    Show(parent, QMessageBox::Information, text, detail);
}

void ShowWarning(QWidget* parent, const QString& text, const QString& detail) {
    Show(parent, QMessageBox::Warning, text, detail);
}

void ShowError(QWidget* parent, const QString& text, const QString& detail) {
    Show(parent, QMessageBox::Critical, text, detail);
}

QMessageBox::StandardButton Ask(QWidget* parent, const QString& question, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton preset) {
    const std::unique_ptr<QMessageBox> box(MakeMessageBox(parent, QMessageBox::Question, question));
    box->setStandardButtons(buttons);
    box->setDefaultButton(preset);
    return static_cast<QMessageBox::StandardButton>(box->exec());
}

bool Confirm(QWidget* parent, const QString& question) {
    // Enter takes the preset No, and Escape counts as No as well, so it takes a deliberate Yes to
    // get true.
    return Ask(parent, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// What the work did before it threw stays done, and an exception not derived from std::exception
// passes on to the caller.
bool ReportingErrors(QWidget* parent, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        ShowError(parent, DisplayText(error.what()));
        return false;
    }
}

}  // namespace ql

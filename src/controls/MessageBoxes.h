// Message and question boxes. Their texts are plain, whatever they look like.
#pragma once

#include <QMessageBox>
#include <functional>

namespace ql {

/// Not shown yet; it belongs to `parent`.
QMessageBox* MakeMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& detail = {});

void ShowInformation(QWidget* parent, const QString& text, const QString& detail = {});
void ShowWarning(QWidget* parent, const QString& text, const QString& detail = {});
void ShowError(QWidget* parent, const QString& text, const QString& detail = {});

QMessageBox::StandardButton Ask(QWidget* parent, const QString& question, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton preset);
/// Yes or No, with No preset.
bool Confirm(QWidget* parent, const QString& question);

/// Runs the work; when it throws, shows why and returns false.
bool ReportingErrors(QWidget* parent, const std::function<void()>& work);

}  // namespace ql

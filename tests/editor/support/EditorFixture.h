// Drives the rules editor with clicks and keys, on a real application.
#pragma once

#include "controls/support/AppFixture.h"
#include "editor/RulesDll.h"
#include "rules/edit/PolicyDraft.h"

namespace ql::test {

using Steps = std::function<void(QDialog&)>;

/// The visible inputs of that class in the field with the key; all in the dialog for an empty key.
template <class Input>
QList<Input*> InputsOf(QWidget& dialog, const QString& key = {}) {
    QWidget* field = key.isEmpty() ? &dialog : dialog.findChild<QWidget*>(key);
    if (!field) throw std::runtime_error("There is no field " + key.toStdString());
    QList<Input*> inputs = field->findChildren<Input*>();
    if (auto* self = qobject_cast<Input*>(field)) inputs.prepend(self);
    inputs.removeIf([](Input* input) { return !input->isVisible(); });
    return inputs;
}

/// Replaces the text of an input.
void Type(QWidget& input, const QString& text);
void Type(QDialog& dialog, const QString& key, const QString& text);
/// The entry of a drop-down list that begins with the text.
void Choose(QDialog& dialog, const QString& key, const QString& text);
/// Clicks the first cell with that text in the visible list.
void ClickLine(QDialog& dialog, const QString& text);
QStringList Cells(QDialog& dialog, int column);
void OpenTab(QDialog& dialog, const QString& title);
QString NoteOf(QDialog& dialog, const QString& key);
bool CanClickOk(QDialog& dialog);
/// What every visible input shows.
QStringList Snapshot(QDialog& dialog);

class EditorFixture : public AppFixture {
protected:
    /// Opens the editor, takes the steps, and clicks the button.
    EditResult Edit(EditResult (CRulesDll::*show)(QWidget*), const Steps& steps, const QString& end = "OK");
    /// Clicks the button, takes the steps in the form that it opens, and clicks OK there.
    void InForm(QWidget& within, const QString& button, const Steps& steps);
    /// The same through an item of a picker's New menu.
    void InNewForm(QDialog& dialog, const QString& key, const QString& item, const Steps& steps);
    void ExpectForm(const Steps& steps, const QString& end = "OK");

    PolicyDraft Stored();

    CRulesDll editor{app};
};

}  // namespace ql::test

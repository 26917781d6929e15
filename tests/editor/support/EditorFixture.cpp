/*
 * Drives the editor's dialogs with simulated keys and clicks. A dialog blocks its caller until it
 * closes, so ExpectForm first registers the steps and the closing button, and only then does Edit,
 * InForm or InNewForm trigger the opening. Inside the steps, the free functions find visible
 * inputs through InputsOf, which throws for an unknown key. Stored then reads the result back from
 * the rules file.
 */
#include "editor/support/EditorFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

#include "actions/ActionStorage.h"

namespace ql::test {
namespace {

// Hidden views are left out, so on a dialog with tabs this is the list of the open tab.
QAbstractItemView& ListIn(QDialog& dialog) {
    return *InputsOf<QAbstractItemView>(dialog).at(0);
}

}  // namespace

void Type(QWidget& input, const QString& text) {
    // A composed field passes its focus on to an inner widget, and the keys must go to the one
    // that finally takes it.
    QWidget* target = &input;
    while (target->focusProxy()) target = target->focusProxy();
    target->setFocus();
    // Selecting everything makes the first typed character replace the old text. An empty text has
    // no such character, so Delete does it.
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) QTest::keyClick(target, Qt::Key_Delete);
    // A line break is sent as Return. Other characters must exist in Latin-1, since toLatin1 turns
    // the rest into 0.
    for (const QChar c : text)
        c == '\n' ? QTest::keyClick(target, Qt::Key_Return) : QTest::keyClick(target, c.toLatin1());
    // Typing can open a completion list, which would otherwise stay open over the steps that
    // follow.
    if (QWidget* completions = QApplication::activePopupWidget()) completions->hide();
}

void Type(QDialog& dialog, const QString& key, const QString& text) {
    Type(*InputsOf<QWidget>(dialog, key).at(0), text);
}

void Choose(QDialog& dialog, const QString& key, const QString& text) {
    QComboBox* list = InputsOf<QComboBox>(dialog, key).at(0);
    const int index = list->findText(text, Qt::MatchStartsWith);
    ASSERT_GE(index, 0) << "There is no entry " << text.toStdString();
    // Moves one entry per key press, from entry 0 to entry 3 with three Downs. The limit ends the
    // loop when the box does not react, as in a read-only form.
    for (int left = list->count(); left > 0 && list->currentIndex() != index; --left) {
        QTest::keyClick(list, list->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    }
}

void ClickLine(QDialog& dialog, const QString& text) {
    const qsizetype row = Cells(dialog, 0).indexOf(text);
    ASSERT_GE(row, 0) << "There is no line " << text.toStdString();
    ClickRow(ListIn(dialog), ListIn(dialog).model()->index(static_cast<int>(row), 0));
}

QStringList Cells(QDialog& dialog, int column) {
    return ColumnTexts(*ListIn(dialog).model(), column);
}

void OpenTab(QDialog& dialog, const QString& title) {
    QTabBar* tabs = InputsOf<QTabBar>(dialog).at(0);
    for (int tab = 0; tab < tabs->count(); ++tab) {
        if (tabs->tabText(tab) == title) QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    }
}

QString NoteOf(QDialog& dialog, const QString& key) {
    // A hidden note is filtered out and gives an empty text, while a key without any label throws.
    const QList<QLabel*> notes = InputsOf<QLabel>(dialog, key + ".note");
    return notes.isEmpty() ? QString() : notes[0]->text();
}

bool CanClickOk(QDialog& dialog) {
    // button() gives null when the dialog has no OK button, which counts as not clickable.
    const QPushButton* ok = InputsOf<QDialogButtonBox>(dialog).at(0)->button(QDialogButtonBox::Ok);
    return ok && ok->isEnabled();
}

QStringList Snapshot(QDialog& dialog) {
    QStringList shown;
    // This covers the numbers too, because spin boxes show them in an inner line edit. Values are
    // grouped by class, not by their place on the screen.
    for (auto* input : InputsOf<QLineEdit>(dialog)) shown << input->text();
    for (auto* input : InputsOf<QPlainTextEdit>(dialog)) shown << input->toPlainText();
    for (auto* input : InputsOf<QComboBox>(dialog)) shown << input->currentText();
    // An unticked box adds an empty text, so the later values keep their positions.
    for (auto* input : InputsOf<QCheckBox>(dialog)) shown << (input->isChecked() ? input->text() : "");
    for (auto* list : InputsOf<QListWidget>(dialog)) {
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->checkState() == Qt::Checked) shown << list->item(row)->text();
        }
    }
    return shown;
}

EditResult EditorFixture::Edit(EditResult (CRulesDll::*show)(QWidget*), const Steps& steps, const QString& end) {
    ExpectForm(steps, end);
    return (editor.*show)(nullptr);
}

void EditorFixture::ExpectForm(const Steps& steps, const QString& end) {
    // Captures by value, because the steps run after this function has returned and its parameters
    // may be gone.
    dialogs.Expect([=](QDialog& form) {
        steps(form);
        ClickButton(form, end);
    });
}

void EditorFixture::InForm(QWidget& within, const QString& button, const Steps& steps) {
    ExpectForm(steps);
    ClickButton(within, button);
}

void EditorFixture::InNewForm(QDialog& dialog, const QString& key, const QString& item, const Steps& steps) {
    QWidget* picker = InputsOf<QWidget>(dialog, key).at(0);
    QMenu* menu = picker->findChild<QMenu*>();
    ExpectForm(steps);
    // The click on New may not return while its menu is open, so the click on the item is queued
    // beforehand and runs once events are handled.
    QTimer::singleShot(0, menu, [=] {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(FindAction(*menu, item)).center());
    });
    ClickButton(*picker, "New");
}

PolicyDraft EditorFixture::Stored() {
    // Loads from the file each time, so edits in an open dialog do not show until they are saved.
    return LoadPolicy({*app.GetEngine().rules.GetFile().Open(), app.Coder()});
}

}  // namespace ql::test

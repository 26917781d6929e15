// Drives windows as a user does: waits, finds, clicks, and answers modal dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <deque>
#include <functional>

#include "platform/Clock.h"

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace ql::test {

/// Runs the event loop until the condition holds; false when it never did.
bool WaitFor(const std::function<bool()>& condition, Duration patience = 20s);
/// Shows the window and gives it the keyboard.
void Present(QWidget& window);

/// By text, without '&' and "..."; null when there is none.
QAction* FindAction(const QWidget& within, const QString& text);
/// Clicks the visible button with that text.
void ClickButton(const QWidget& within, const QString& text);
void ClickRow(QAbstractItemView& view, const QModelIndex& index, Qt::KeyboardModifiers modifiers = {});
void ClickHeader(QTreeView& view, int column);
/// Opens the view's context menu and clicks the item; false when that is missing or grey.
bool ChooseFromContextMenu(QWidget& view, const QString& text, QPoint at = {1, 1});
QStringList ColumnTexts(const QAbstractItemModel& model, int column, const QModelIndex& parent = {});

/// The letters that more than one visible button, labelled field or tab of the window underlines, each with its
/// texts, as "t: &Time / &Tue"; Alt with such a letter only cycles between them.
QStringList MnemonicClashes(const QWidget& window);

/// The visible labels without a field that show a key mark as a bare '&' before a letter.
QStringList BareMnemonics(const QWidget& window);

/// Whether anything is drawn on the view's surface, such as a line of guidance where it has no row.
bool InkedSurface(QAbstractItemView& view);

/// Saves the picture as NAME.png in the folder QL_SCREENSHOTS, when that is set.
void Screenshot(QWidget& window, const QString& name);

/// Answers modal dialogs in the order of the calls, also those that an answer opens. One that nobody expected fails
/// the test and is closed, and so does an expected one that never came.
class DialogAnswers {
public:
    DialogAnswers();
    ~DialogAnswers();

    /// The answer must close the dialog.
    void Expect(std::function<void(QDialog&)> answer);
    /// A message box that holds the text.
    void ExpectBox(const QString& text, QMessageBox::StandardButton answer = QMessageBox::Ok);
    void ExpectRefusal() { ExpectBox("You don't have enough rights"); }
    bool AllAnswered() const { return m_answers.empty() && m_open.empty(); }

private:
    void Poll();

    std::deque<std::function<void(QDialog&)>> m_answers;
    QList<QDialog*> m_open;
    QPointer<QDialog> m_seen;  ///< answered at the next poll if it is still the one in front
    QTimer m_timer;
};

}  // namespace ql::test

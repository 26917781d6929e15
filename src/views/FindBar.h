// The strip in which the user searches a tree or a log. The search runs in short steps, so it can be stopped.
#pragma once

#include <QTimer>
#include <QWidget>
#include <optional>

#include "core/text/Search.h"

class QAction;
class QLabel;
class QLineEdit;

namespace ql {

enum class SearchStep { Found, Unfinished, Completed };

class Searchable {
public:
    virtual ~Searchable() = default;

    /// The next step begins a new search at the selection.
    virtual void RestartSearch() = 0;
    /// Works for a few milliseconds at most, and selects what it finds.
    virtual SearchStep SearchOn(const Keyword& keyword) = 0;
};

/// Hidden until it is opened. Closing it gives the keyboard back to `view`.
class FindBar final : public QWidget {
    Q_OBJECT

public:
    FindBar(const QString& title, Searchable& target, QWidget* view, QWidget* parent = nullptr);

    void Open();
    /// For the key that opens the bar: pressed again, it finds the next.
    void OpenOrFindNext();

private:
    void FindNext();
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void Close();
    void OnQueryChanged();
    void Step();
    void SetState(const QString& text);

    Searchable& m_target;
    QWidget* const m_view;
    QLineEdit* const m_text;
    QLabel* const m_state;
    QAction* m_matchCase;
    QAction* m_wholeWord;
    std::optional<Keyword> m_keyword;
    QTimer m_steps;
};

}  // namespace ql

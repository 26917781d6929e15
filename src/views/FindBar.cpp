#include "views/FindBar.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "controls/Icons.h"
#include "controls/PlainText.h"
#include "core/strings/Views.h"

namespace ql {

FindBar::FindBar(const QString& title, Searchable& target, QWidget* view, QWidget* parent)
    : QWidget(parent), m_target(target), m_view(view), m_text(new QLineEdit), m_state(PlainLabel()) {
    m_text->setPlaceholderText(title);
    m_text->setAccessibleName(title);
    m_text->addAction(Icon("find", Tone::Muted), QLineEdit::LeadingPosition);

    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(m_text);
    const auto addButton = [&](const QString& icon, const QString& text, bool checkable, void (FindBar::*run)()) {
        auto* action = new QAction(Icon(icon), text, this);
        action->setCheckable(checkable);
        connect(action, &QAction::triggered, this, run);
        auto* button = new QToolButton;
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        row->addWidget(button);
        return action;
    };
    m_matchCase = addButton("match-case", "Match case", true, &FindBar::OnQueryChanged);
    m_wholeWord = addButton("whole-word", "Match whole word only", true, &FindBar::OnQueryChanged);
    addButton("down", "Find Next", false, &FindBar::FindNext);
    addButton("close", "Close", false, &FindBar::Close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(m_state);
    layout->addLayout(row);

    connect(m_text, &QLineEdit::textChanged, this, &FindBar::OnQueryChanged);
    connect(m_text, &QLineEdit::returnPressed, this, &FindBar::FindNext);
    connect(&m_steps, &QTimer::timeout, this, &FindBar::Step);
    SetState({});
    hide();
}

void FindBar::Open() {
    show();
    m_text->setFocus();
    m_text->selectAll();
    OnQueryChanged();
}

void FindBar::OpenOrFindNext() {
    if (isHidden()) return Open();
    FindNext();
}

void FindBar::FindNext() {
    if (m_text->text().isEmpty()) return Open();
    m_keyword.emplace(m_text->text().toStdString(),
                      SearchOptions{.wholeWord = m_wholeWord->isChecked(), .ignoreCase = !m_matchCase->isChecked()});
    Step();
}

void FindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return Close();
    QWidget::keyPressEvent(event);
}

void FindBar::hideEvent(QHideEvent*) {
    // The search begins anew when the bar opens again. The target is not asked here: a bar is hidden also while its
    // window is taken apart, when the target may be gone.
    m_steps.stop();
    SetState({});
}

void FindBar::Close() {
    m_view->setFocus();
    hide();
}

void FindBar::OnQueryChanged() {
    m_steps.stop();
    m_target.RestartSearch();
    SetState({});
}

void FindBar::Step() {
    const SearchStep step = m_target.SearchOn(*m_keyword);
    if (step == SearchStep::Unfinished) {
        m_steps.start(0);
        return SetState("Searching... (Esc stops)");
    }
    m_steps.stop();
    if (step == SearchStep::Completed) m_target.RestartSearch();
    SetState(step == SearchStep::Completed ? QText(Str::FindCompleted) : QString());
}

void FindBar::SetState(const QString& text) {
    m_state->setText(text);
    m_state->setVisible(!text.isEmpty());
}

}  // namespace ql

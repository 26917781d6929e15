/*
 * Lays out rows of label, field and note, and finds them again by their key. A row remembers
 * whether its field changed while the panel was visible, and Mark uses that to choose the colour
 * of a problem. Several panels can share one list of problems, since Mark removes those it shows
 * and leaves the rest. The free functions at the end watch or lock the inputs inside a widget.
 */
#include "editor/widgets/FieldPanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "controls/PlainText.h"
#include "editor/widgets/Inputs.h"

namespace ql {
namespace {

template <class Widget>
QList<Widget*> Within(QWidget& root) {
    QList<Widget*> found = root.findChildren<Widget*>();
    // findChildren looks only below the root, so the root is added if it is itself such an input.
    if (auto* self = qobject_cast<Widget*>(&root)) found << self;
    return found;
}

// A label's key does not reach a widget that only passes the focus on.
QWidget* FirstInput(QWidget* field) {
    return field->focusProxy() ? FirstInput(field->focusProxy()) : field;
}

}  // namespace

FieldPanel::FieldPanel(QWidget* parent) : QWidget(parent), m_layout(new QGridLayout(this)) {
    m_layout->setContentsMargins({});
    m_layout->setColumnStretch(1, 1);
    m_layout->setHorizontalSpacing(fontMetrics().height());
}

void FieldPanel::AddField(const QString& key, const QString& label, QWidget* field, const QString& hint) {
    field->setObjectName(key);
    const Row row{key, PlainLabel(label), field, new QWidget, NoteLabel(), hint};
    row.label->setBuddy(FirstInput(field));
    // As high as a one-line input, so that beside a tall field the label stays level with its
    // first line.
    row.label->setFixedHeight(QLineEdit().sizeHint().height());
    row.note->setObjectName(key + ".note");

    auto* stack = new QVBoxLayout(row.cell);
    stack->setContentsMargins({});
    stack->setSpacing(2);
    stack->addWidget(field);
    stack->addWidget(row.note);
    const int line = m_layout->rowCount();
    m_layout->addWidget(row.label, line, 0, Qt::AlignTop);
    m_layout->addWidget(row.cell, line, 1);
    m_rows.push_back(row);
    // Only inputs that are already inside the field are watched, so it must be complete before it
    // is added. The key is captured and not the row, because m_rows may move its elements as it
    // grows. Values set before the panel is visible do not count as touched.
    WatchInputs(*field, this, [this, key] { RowOf(key).touched |= isVisible(); });
}

void FieldPanel::AddHeading(const QString& text) {
    QLabel* heading = HeadingLabel(text);
    heading->setContentsMargins(0, m_rows.empty() ? 0 : fontMetrics().height() / 2, 0, 0);
    m_layout->addWidget(heading, m_layout->rowCount(), 0, 1, 2);
}

void FieldPanel::SetLabelWidth(int width) {
    m_layout->setColumnMinimumWidth(0, width);
}

// The key must be that of an added field, as the result of the search is used directly.
FieldPanel::Row& FieldPanel::RowOf(const QString& key) {
    return *std::ranges::find(m_rows, key, &Row::key);
}

void FieldPanel::ShowField(const QString& key, bool visible) {
    const Row& row = RowOf(key);
    row.label->setVisible(visible);
    row.cell->setVisible(visible);
}

// The buddy is looked up again because the field's focus proxy may have changed. The new hint
// appears with the next Mark.
void FieldPanel::Relabel(const QString& key, const QString& label, const QString& hint) {
    Row& row = RowOf(key);
    row.label->setText(label);
    row.label->setBuddy(FirstInput(row.field));
    row.hint = hint;
}

void FieldPanel::Mark(FieldProblems& problems) {
    for (const Row& row : m_rows) {
        const auto isHere = [&](const FieldProblem& problem) {
            // isHidden() is true only for a cell hidden itself, so a panel that is not on screen
            // still takes its problems. Those of a hidden field stay on the list.
            return problem.field == row.key.toStdString() && !row.cell->isHidden();
        };
        const auto problem = std::ranges::find_if(problems, isHere);
        const bool sound = problem == problems.end();
        row.note->setText(sound ? row.hint : DisplayText(problem->text));
        row.note->setVisible(!row.note->text().isEmpty());
        // What the user has not come to yet is a prompt, not a mistake.
        SetTone(*row.note, sound ? Tone::Muted : row.touched ? Tone::Danger : Tone::Accent);
        // With two problems for one key the first is shown and both are removed. This comes last
        // because erasing invalidates the iterator used above.
        std::erase_if(problems, isHere);
    }
}

// These signals also fire when code sets a value. A spin box holds a line edit that is found as
// well, so one change can call `changed` more than once.
void WatchInputs(QWidget& root, QObject* receiver, const std::function<void()>& changed) {
    const auto watch = [&]<class Widget, class Signal>(Signal Widget::*signal) {
        for (Widget* input : Within<Widget>(root)) QObject::connect(input, signal, receiver, [changed] { changed(); });
    };
    watch(&QLineEdit::textChanged);
    watch(&QPlainTextEdit::textChanged);
    watch(&QComboBox::currentIndexChanged);
    watch(&QAbstractButton::toggled);
    watch(&QSpinBox::valueChanged);
    watch(&QDateTimeEdit::timeChanged);
    watch(&QListWidget::itemChanged);
}

// Text inputs have a read-only mode that still allows scrolling and copying. Combo boxes and
// buttons have none and are disabled, and a CheckList has its own lock.
void LockInputs(QWidget& root) {
    for (auto* input : Within<QLineEdit>(root)) input->setReadOnly(true);
    for (auto* input : Within<QPlainTextEdit>(root)) input->setReadOnly(true);
    for (auto* input : Within<QAbstractSpinBox>(root)) input->setReadOnly(true);
    for (auto* input : Within<QComboBox>(root)) input->setEnabled(false);
    for (auto* input : Within<QAbstractButton>(root)) input->setEnabled(false);
    for (auto* input : Within<CheckList>(root)) input->Lock();
}

}  // namespace ql

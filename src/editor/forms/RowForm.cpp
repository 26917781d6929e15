#include "editor/forms/RowForm.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QVBoxLayout>

#include "controls/PlainText.h"
#include "editor/widgets/Inputs.h"
#include "editor/widgets/Pickers.h"

namespace ql {

RowForm::RowForm(QWidget* parent, const Editing& editing, const QString& subject, int32_t id)
    : QDialog(parent),
      m_fields(new FieldPanel),
      m_outer(editing),
      m_draft(editing.policy),
      m_status(NoteLabel()),
      m_buttons(new QDialogButtonBox(editing.context.readOnly ? QDialogButtonBox::Close
                                                              : QDialogButtonBox::Ok | QDialogButtonBox::Cancel)) {
    setWindowTitle((id == kUnsavedId ? "New " : editing.context.readOnly ? "" : "Edit ") + subject);
    setMinimumWidth(fontMetrics().horizontalAdvance('0') * 82);

    auto* body = new QWidget;
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins({});
    m_body->addWidget(m_fields);
    m_status->setObjectName("status");

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(fontMetrics().height());
    layout->addWidget(body, 1);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// After the fields, so that Tab comes to the buttons last.
void RowForm::AddFoot() {
    if (m_body->count() == 1) m_body->addStretch();
    auto* foot = new QHBoxLayout;
    foot->addWidget(m_status, 1);
    foot->addWidget(m_buttons);
    static_cast<QVBoxLayout*>(layout())->addLayout(foot);
}

EditedId RowForm::Run(const SaveDraft& save) {
    m_save = save;
    AddFoot();
    for (Picker* picker : findChildren<Picker*>()) {
        connect(picker, &Picker::DraftChanged, this, [this] {
            for (Picker* each : findChildren<Picker*>()) each->Reload();
            Refresh();
        });
    }
    WatchInputs(*this, this, [this] { Refresh(); });
    Refresh();
    if (m_outer.context.readOnly) LockInputs(*m_body->parentWidget());
    exec();
    // The inputs outlive the derived form, and may still signal while they go.
    m_refreshing = true;
    return m_result;
}

void RowForm::Refresh() {
    if (m_refreshing) return;
    const QScopedValueRollback refreshing(m_refreshing, true);
    Adapt();

    PolicyDraft trial = m_draft;
    const EditOutcome outcome = Put(trial);
    const bool sound = outcome.problems.empty();
    if (m_name) m_name->setPlaceholderText(sound ? DisplayLine(m_describe(trial, outcome.id)) : "Optional");
    if (QPushButton* ok = m_buttons->button(QDialogButtonBox::Ok)) ok->setEnabled(sound);
    Mark(outcome.problems);
    FitContents();
}

void RowForm::Mark(FieldProblems problems) {
    for (FieldPanel* panel : findChildren<FieldPanel*>()) panel->Mark(problems);
    m_status->setText(problems.empty() ? m_uses : DisplayText(problems.front().text));
    SetTone(*m_status, problems.empty() ? Tone::Muted : Tone::Danger);
}

// The window grows and shrinks with the fields that come and go, and otherwise keeps the size that the user gave it.
void RowForm::FitContents() {
    // From the inside out, since a layout would learn of its children's new sizes only in a later event.
    const QList<QLayout*> layouts = findChildren<QLayout*>();
    for (auto inner = layouts.rbegin(); inner != layouts.rend(); ++inner) {
        (*inner)->invalidate();
        (*inner)->parentWidget()->updateGeometry();
    }
    layout()->invalidate();
    layout()->activate();

    const int needed = std::max(minimumWidth(), layout()->totalMinimumSize().width());
    const QSize fitted(needed, layout()->totalHeightForWidth(needed));
    if (fitted == m_fitted) return;
    const bool widenedByUser = isVisible() && width() > std::max(needed, m_fitted.width());
    m_fitted = fitted;
    resize(widenedByUser ? width() : needed, fitted.height());
    const int overhang = frameGeometry().bottom() - screen()->availableGeometry().bottom();
    if (isVisible() && overhang > 0) move(x(), std::max(screen()->availableGeometry().top(), y() - overhang));
}

void RowForm::accept() {
    OnAccepted();
    PolicyDraft edited = m_draft;
    const EditOutcome outcome = Put(edited);
    if (!outcome.problems.empty() || (m_save && !m_save(this, edited))) return;
    m_outer.policy = std::move(edited);
    m_result = outcome.id;
    QDialog::accept();
}

QLineEdit* RowForm::AddNameField(const std::string& name) {
    return m_name = m_fields->Add(FieldKey::kName, "&Name:", LineInput(name));
}

std::string RowForm::Name() const {
    return TrimmedText(*m_name);
}

void RowForm::NoteUses(CountedTable table, int32_t id) {
    const size_t uses = id == kUnsavedId ? 0 : UsesOf(m_draft, table, id).size();
    if (uses > 1) m_uses = QString("Used in %1 places; a change reaches them all.").arg(uses);
}

}  // namespace ql

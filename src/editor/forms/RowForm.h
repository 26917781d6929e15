// What the forms share. After every change the row is tried on a copy of the draft; what is wrong with it is marked
// beside its field, and OK waits until nothing is.
#pragma once

#include <QDialog>

#include "editor/forms/Forms.h"
#include "editor/widgets/FieldPanel.h"
#include "rules/edit/Wording.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace ql {

class RowForm : public QDialog {
public:
    EditedId Run(const SaveDraft& save = {});

protected:
    /// The title is made of the subject, such as "Service".
    RowForm(QWidget* parent, const Editing& editing, const QString& subject, int32_t id);

    /// Puts the row, as the fields have it now, into that draft.
    virtual EditOutcome Put(PolicyDraft& trial) const = 0;
    /// Shows the fields that apply.
    virtual void Adapt() {}
    /// For what takes too long to be done at every key.
    virtual void OnAccepted() {}

    /// For pickers and further forms: what they define is lost on Cancel.
    Editing Inner() { return {m_outer.context, m_draft}; }
    const PolicyDraft& Draft() const { return m_draft; }
    QVBoxLayout& Body() const { return *m_body; }
    void Refresh();

    /// The name may be left empty; then it follows what the row stands for.
    template <class Row>
    QLineEdit* AddName(DraftTable<Row> PolicyDraft::*table, const Row& row) {
        m_describe = [table](const PolicyDraft& trial, int32_t id) {
            return Describe(trial, *(trial.*table).Find(id));
        };
        return AddNameField(row.name == Describe(m_draft, row) ? "" : row.name);
    }
    std::string Name() const;
    /// Warns when a change would reach rules other than the one that the user came from.
    void NoteUses(CountedTable table, int32_t id);

    FieldPanel* const m_fields;

private:
    QLineEdit* AddNameField(const std::string& name);
    void AddFoot();
    void Mark(FieldProblems problems);
    void FitContents();
    void accept() override;

    const Editing m_outer;
    PolicyDraft m_draft;
    QVBoxLayout* m_body = nullptr;
    QLabel* const m_status;
    QDialogButtonBox* const m_buttons;
    QLineEdit* m_name = nullptr;
    std::function<std::string(const PolicyDraft&, int32_t)> m_describe;
    QString m_uses;
    SaveDraft m_save;
    EditedId m_result;
    QSize m_fitted;
    bool m_refreshing = false;
};

}  // namespace ql

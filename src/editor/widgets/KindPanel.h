// The fields of one kind of action, built from the kind's own declarations.
#pragma once

#include <QWidget>
#include <memory>

#include "rules/edit/ActionRow.h"

namespace ql {

class FieldPanel;

class KindPanel final : public QWidget {
public:
    /// The remark stands under the kind's name.
    KindPanel(ActionKind kind, const KindValues& values, const QString& remark);

    /// A field that the user has not touched keeps its value exactly.
    KindValues Values() const { return ValuesOf(*m_kind); }
    /// Shows the fields that apply.
    void Adapt();
    /// Gives the keyboard to the first field.
    void FocusField();

private:
    QString KeyOf(const Field& field) const;

    const std::unique_ptr<ActionType> m_kind;
    FieldPanel* const m_fields;
};

}  // namespace ql

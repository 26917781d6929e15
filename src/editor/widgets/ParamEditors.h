// The inputs for the parameters of a condition, one editor for each form that they take.
#pragma once

#include <QWidget>

#include "rules/edit/Conditions.h"

namespace ql {

struct EditorContext;

class ParamEditor : public QWidget {
public:
    /// Until the user changes something, Params gives back exactly these, even where the inputs cannot show them all.
    void SetParams(const ParamRows& params);
    ParamRows Params() const;

    virtual QString Label() const = 0;
    virtual QString Hint() const { return {}; }

protected:
    void SetContent(QWidget* content);

private:
    /// There is at least one row.
    virtual void Show(const ParamRows& params) = 0;
    virtual ParamRows Read() const = 0;

    ParamRows m_given;
    std::optional<ParamRows> m_shown;
};

/// Null for a form that has nothing to enter.
ParamEditor* MakeParamEditor(ParamForm form, const EditorContext& context);

}  // namespace ql

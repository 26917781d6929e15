// The fields that say what a rule looks for: the service, one of its conditions, and that condition's parameters.
#pragma once

#include <map>

#include "editor/Editing.h"
#include "rules/edit/Conditions.h"

class QPushButton;
class QWidget;

namespace ql {

class ChoiceInput;
class FieldPanel;
class ParamEditor;
class ServicePicker;

class ConditionFields {
public:
    /// Adds them to the panel, with the conditions of that list and the rule's own.
    ConditionFields(FieldPanel& panel, const Editing& editing, const RuleRow& rule, EventType list);

    /// Adds a button for taking over a rule that has a name of its own, if there is any.
    void OfferNamedRules();
    /// Follows the chosen service and condition.
    void Adapt();
    /// Sets the service, the condition and the parameters.
    void Fill(RuleRow& rule) const;

private:
    void Show(const RuleRow& rule);
    void ListConditions();
    ParamForm Form() const;

    FieldPanel& m_panel;
    const Editing m_editing;
    const EventType m_list;
    RuleRow m_shown;
    ServicePicker* const m_service;
    ChoiceInput* const m_condition;
    QPushButton* const m_named;
    QWidget* const m_params;
    std::map<ParamForm, ParamEditor*> m_editors;
    std::optional<int32_t> m_listedParser;
};

}  // namespace ql

/*
 * Lets the user choose a service, one of the conditions its parser has, and the parameters. One
 * editor is made for each parameter form and kept for good; Adapt shows the one that fits, and
 * Fill reads from it. Each choice narrows the next, so service, condition and parameters are
 * handled in that order throughout. Adapt is left to the caller, to be run after the service or
 * the condition changes.
 */
#include "editor/widgets/ConditionFields.h"

#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/PlainText.h"
#include "editor/widgets/FieldPanel.h"
#include "editor/widgets/Inputs.h"
#include "editor/widgets/ParamEditors.h"
#include "editor/widgets/Pickers.h"
#include "rules/edit/Wording.h"

namespace ql {

ConditionFields::ConditionFields(FieldPanel& panel, const Editing& editing, const RuleRow& rule, EventType list)
    : m_panel(panel),
      m_editing(editing),
      m_list(list),
      m_service(new ServicePicker(editing, rule.id == kUnsavedId ? kUnsavedId : rule.serviceId, list)),
      m_condition(new ChoiceInput),
      m_named(SideButton("Named")),
      m_params(new QWidget) {
    auto* editors = new QVBoxLayout(m_params);
    editors->setContentsMargins({});
    for (const Condition condition : AllConditions()) {
        const ParamForm form = DescribeCondition(condition, ParserId::DefaultTcp).form;
        // Conditions that share a form share its editor. A form for which none is made gets no
        // entry, so contains() later tells whether there are parameters to edit.
        if (m_editors.contains(form)) continue;
        if (ParamEditor* editor = MakeParamEditor(form, editing.context)) editors->addWidget(m_editors[form] = editor);
    }
    m_condition->setMaxVisibleItems(20);
    m_condition->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    panel.Add(FieldKey::kService, "&Service:", m_service);
    panel.Add(FieldKey::kCondition, "&Condition:", InRow({m_condition, m_named}));
    panel.Add(FieldKey::kParams, {}, m_params);
    m_named->hide();
    if (rule.id != kUnsavedId) Show(rule);
}

void ConditionFields::OfferNamedRules() {
    auto* menu = new QMenu(m_named);
    for (const RuleRow& rule : m_editing.policy.rules) {
        // A name equal to the generated description counts as no name.
        if (rule.name == Describe(m_editing.policy, rule) || !IsOfferedIn(m_list, rule.condition)) continue;
        // The entry keeps its own copy of the rule.
        menu->addAction(WithoutMnemonic(DisplayLine(rule.name)), [this, rule] {
            Show(rule);
            emit m_service->DraftChanged();
        });
    }
    m_named->setMenu(menu);
    m_named->setToolTip("Take a condition that was given a name under Definitions");
    m_named->setVisible(!menu->isEmpty());
}

// The order matters: ListConditions goes by the chosen service and also admits m_shown's
// condition, and Form() needs the condition to be set.
void ConditionFields::Show(const RuleRow& rule) {
    m_shown = rule;
    m_service->Choose(rule.serviceId);
    ListConditions();
    m_condition->Set(rule.condition);
    if (m_editors.contains(Form())) m_editors[Form()]->SetParams(rule.params);
}

void ConditionFields::ListConditions() {
    const PolicyDraft& policy = m_editing.policy;
    const ServiceRow* service = policy.services.Find(m_service->Chosen());
    const int32_t parser = service ? service->parserRowId : kUnsavedId;
    // Two services with the same parser have the same list, so it is kept. The optional starts
    // empty, so the first call fills the list even for kUnsavedId.
    if (std::exchange(m_listedParser, parser) == parser) return;

    const auto chosen = m_condition->Get<Condition>();
    // Emptying and refilling would otherwise report changes of the choice that the user did not
    // make.
    const QSignalBlocker quiet(m_condition);
    m_condition->clear();
    for (const Condition condition : AllConditions()) {
        if (!policy.FindKind(parser, condition, false)) continue;
        // The shown rule's own condition stays on offer even if this list would not offer it.
        if (!IsOfferedIn(m_list, condition) && condition != m_shown.condition) continue;
        m_condition->Add(DescribeCondition(condition, policy.ParserOf(service->id)).name, condition);
    }
    m_condition->Set(chosen);
}

ParamForm ConditionFields::Form() const {
    return DescribeCondition(m_condition->Get<Condition>(), m_editing.policy.ParserOf(m_service->Chosen())).form;
}

// The conditions are listed first, as that can change which form is needed. The focus proxy is set
// before Relabel, which follows it to find the label's buddy.
void ConditionFields::Adapt() {
    ListConditions();
    const ParamForm needed = Form();
    for (const auto& [form, editor] : m_editors) {
        editor->setVisible(form == needed);
        if (form != needed) continue;
        m_params->setFocusProxy(editor);
        m_panel.Relabel(FieldKey::kParams, editor->Label(), editor->Hint());
    }
    m_panel.ShowField(FieldKey::kParams, m_editors.contains(needed));
}

// Changes only these three members of the rule. Without an editor the parameters end up empty,
// except that the Dummy form gets a single one of type Number.
void ConditionFields::Fill(RuleRow& rule) const {
    rule.serviceId = m_service->Chosen();
    rule.condition = m_condition->Get<Condition>();
    rule.params.clear();
    if (m_editors.contains(Form())) rule.params = m_editors.at(Form())->Params();
    if (Form() == ParamForm::Dummy) rule.params = {{ParamType::Number}};
}

}  // namespace ql

// The forms of events, of excluded services and of named conditions. To the user an event is a "rule".
#include <QCheckBox>
#include <QLineEdit>

#include "editor/forms/RowForm.h"
#include "editor/widgets/ConditionFields.h"
#include "editor/widgets/Inputs.h"
#include "editor/widgets/Pickers.h"
#include "editor/widgets/ScheduleInput.h"

namespace ql {
namespace {

// Events and filters have most of their fields in common.
template <class Row>
class LineForm : public RowForm {
protected:
    LineForm(QWidget* parent, const Editing& editing, const QString& subject, const Row& row)
        : RowForm(parent, editing, subject, row.id), m_row(row) {}

    void AddSides() {
        m_client = m_fields->Add(
            FieldKey::kClient, "W&ho:", new StationPicker(Inner(), m_row.clientId, "Any client, or type 10.1.0.0/16"));
        m_server =
            m_fields->Add(FieldKey::kServer,
                          "To wh&om:", new StationPicker(Inner(), m_row.serverId, "Any server, or type example.com"));
        m_client->setFocus();
    }
    void AddSchedule() { m_schedule = m_fields->Add(FieldKey::kDays, "&When:", new ScheduleInput(m_row.time)); }
    void AddLabels(DraftTable<Row> PolicyDraft::*table) {
        m_fields->AddHeading("In the list");
        AddName(table, m_row);
        m_description = m_fields->Add("description", "Desc&ription:", LineInput(m_row.description, "Optional"));
        m_enabled = m_fields->Add("enabled", {}, new QCheckBox("&Enabled"));
        m_enabled->setChecked(!m_row.disabled);
    }

    Row Read(PolicyDraft& trial) const {
        Row row = m_row;
        row.name = Name();
        row.clientId = m_client->Resolve(trial);
        row.serverId = m_server->Resolve(trial);
        row.time = m_schedule->Time();
        row.description = m_description->text().toStdString();
        row.disabled = !m_enabled->isChecked();
        return row;
    }

private:
    const Row m_row;
    StationPicker* m_client = nullptr;
    StationPicker* m_server = nullptr;
    ScheduleInput* m_schedule = nullptr;
    QLineEdit* m_description = nullptr;
    QCheckBox* m_enabled = nullptr;
};

class EventForm final : public LineForm<EventRow> {
public:
    EventForm(QWidget* parent, const Editing& editing, const EventRow& event)
        : LineForm(parent, editing, "Rule", event) {
        const RuleRow* rule = Draft().rules.Find(event.ruleId);
        m_fields->AddHeading("If a session matches");
        AddSides();
        m_condition.emplace(*m_fields, Inner(), rule ? *rule : RuleRow{}, ListOf(event));
        m_condition->OfferNamedRules();
        AddSchedule();
        m_fields->AddHeading("Then");
        m_action = m_fields->Add(FieldKey::kAction, kActionLabel, new ActionPicker(Inner(), event.actionId));
        AddLabels(&PolicyDraft::events);
    }

private:
    static constexpr char kActionLabel[] = "&Action:";

    void Adapt() override {
        m_condition->Adapt();
        const ActionRow* action = Draft().actions.Find(m_action->Chosen());
        const std::string steps = action ? Describe(Draft(), *action) : "";
        m_fields->Relabel(FieldKey::kAction, kActionLabel, action && action->name != steps ? FromUtf8(steps) : "");
        m_fields->Relabel(FieldKey::kService, "&Service:",
                          BlocksAllHttp() ? "Encrypted sites use HTTPS and QUIC, which need rules of their own." : "");
    }

    bool BlocksAllHttp() const {
        RuleRow rule;
        m_condition->Fill(rule);
        return rule.condition == Condition::SessionEnd && Draft().ParserOf(rule.serviceId) == ParserId::Http &&
               Draft().Blocks(m_action->Chosen());
    }

    EditOutcome Put(PolicyDraft& trial) const override {
        EventRow event = Read(trial);
        event.actionId = m_action->Chosen();
        RuleRow wanted;
        m_condition->Fill(wanted);
        return PutEvent(trial, std::move(event), wanted);
    }

    std::optional<ConditionFields> m_condition;
    ActionPicker* m_action = nullptr;
};

class FilterForm final : public LineForm<FilterRow> {
public:
    FilterForm(QWidget* parent, const Editing& editing, const FilterRow& filter)
        : LineForm(parent, editing, "Exclusion", filter) {
        const ServiceId service = filter.id == kUnsavedId ? ServicePicker::kWatched : filter.serviceId;
        m_fields->AddHeading("Ignore this traffic");
        AddSides();
        m_service = m_fields->Add(FieldKey::kService, kLabel, new ServicePicker(Inner(), service, EventType::General));
        AddSchedule();
        AddLabels(&PolicyDraft::filters);
    }

private:
    static constexpr char kLabel[] = "&Service:";

    bool IsForAll() const { return m_service->Chosen() == ServicePicker::kWatched; }

    void Adapt() override {
        std::vector<std::string> names;
        for (const ServiceId id : WatchedServices(Draft())) names.push_back(NameIn(Draft().services, id));
        const QString each = "Adds one line each for " + FromUtf8(JoinWords(names, " and ")) + '.';
        m_fields->Relabel(FieldKey::kService, kLabel, IsForAll() ? each : "");
    }

    EditOutcome Put(PolicyDraft& trial) const override {
        FilterRow filter = Read(trial);
        std::vector<ServiceId> services = IsForAll() ? WatchedServices(trial) : std::vector{m_service->Chosen()};
        if (services.empty()) services.push_back(kUnsavedId);
        std::optional<EditOutcome> first;
        for (const ServiceId service : services) {
            filter.serviceId = service;
            const EditOutcome outcome = PutFilter(trial, filter);
            if (!first) first = outcome;
        }
        return *first;
    }

    ServicePicker* m_service = nullptr;
};

class RuleForm final : public RowForm {
public:
    RuleForm(QWidget* parent, const Editing& editing, const RuleRow& rule)
        : RowForm(parent, editing, "Condition", rule.id),
          m_rule(rule),
          m_condition(*m_fields, Inner(), rule, EventType::General) {
        AddName(&PolicyDraft::rules, rule);
        NoteUses(CountedTable::Rules, rule.id);
    }

private:
    void Adapt() override { m_condition.Adapt(); }

    EditOutcome Put(PolicyDraft& trial) const override {
        RuleRow rule = m_rule;
        rule.name = Name();
        m_condition.Fill(rule);
        return PutRule(trial, std::move(rule));
    }

    const RuleRow m_rule;
    ConditionFields m_condition;
};

}  // namespace

EditedId EditEvent(QWidget* parent, const Editing& editing, const EventRow& event) {
    return EventForm(parent, editing, event).Run();
}

EditedId EditFilter(QWidget* parent, const Editing& editing, const FilterRow& filter) {
    return FilterForm(parent, editing, filter).Run();
}

EditedId EditCondition(QWidget* parent, const Editing& editing, const RuleRow& rule) {
    return RuleForm(parent, editing, rule).Run();
}

}  // namespace ql

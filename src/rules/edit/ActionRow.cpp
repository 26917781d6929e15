/*
 * Converts between an Action and its plain form ActionRow, where each kind is a list of values
 * without names. A value finds its field by position alone, so ValuesOf and MakeActionType must
 * see Fields() in the same order. StartingValues makes a default kind, replaces some texts and
 * reads it back as values.
 */
#include "rules/edit/ActionRow.h"

#include "actions/kinds/ActionBlock.h"
#include "actions/kinds/ActionLog.h"

namespace ql {
namespace {

constexpr std::string_view kSummary = "$(RuleName): $(ClientName) to $(ServerName), $(ServiceName)";
constexpr std::string_view kMailText =
    "Rule: $(RuleName)\nTime: $(StartTime)\nClient: $(ClientName)\nServer: $(ServerName)\nTitle: $(Title)";

struct StartingText {
    ActionKind kind;
    std::string_view column;
    std::string_view text;
};

// An entry applies only where kind and column both match, so a kind may have several, as EMail has
// for subject and text.
constexpr StartingText kStartingTexts[] = {
    {ActionKind::Block, "BlockingMessageNew", kDefaultBlockingMessage},
    {ActionKind::DefineBlocker, "DefineBlockerMessageNew", kDefaultBlockingMessage},
    {ActionKind::Message, "Message", kSummary},
    {ActionKind::EventLog, "EventText", kSummary},
    {ActionKind::EMail, "EmailSubject", "Quenderlane: $(RuleName)"},
    {ActionKind::EMail, "EmailText", kMailText},
    {ActionKind::AppendFile, "AppendText", kSummary},
    {ActionKind::SnmpTrap, "SNMPText", kSummary},
    {ActionKind::Syslog, "SyslogMessage", kSummary},
    {ActionKind::NtMessage, "NTMsgMessage", kSummary},
};

}  // namespace

KindValues ValuesOf(const ActionType& kind) {
    KindValues values;
    for (const Field* field : kind.Fields()) values.push_back(field->Value());
    return values;
}

std::unique_ptr<ActionType> MakeActionType(ActionKind kind, const KindValues& values) {
    std::unique_ptr<ActionType> made = MakeActionType(kind);
    // The list must not be longer than Fields(). With a shorter one the remaining fields keep the
    // values they were made with.
    for (size_t i = 0; i < values.size(); ++i) made->Fields()[i]->SetValue(values[i]);
    return made;
}

KindValues StartingValues(ActionKind kind) {
    const std::unique_ptr<ActionType> made = MakeActionType(kind);
    // This setting is no text, so it is set through the typed member. The cast relies on
    // MakeActionType making an ActionLog for Log.
    if (kind == ActionKind::Log) static_cast<ActionLog&>(*made).logContent.Set(ActionLog::kKeepContent);
    for (Field* field : made->Fields()) {
        for (const StartingText& start : kStartingTexts) {
            if (start.kind == kind && start.column == field->Info().column) field->SetValue(std::string(start.text));
        }
    }
    return ValuesOf(*made);
}

ActionRow ActionRow::Of(const Action& action) {
    ActionRow row{.id = action.Id(), .specId = action.SpecId(), .name = action.Name()};
    for (const auto& kind : action.Kinds()) row.kinds[kind->Info().kind] = ValuesOf(*kind);
    return row;
}

ActionRow ActionRow::With(const std::vector<ActionKind>& kinds) {
    ActionRow row;
    for (const ActionKind kind : kinds) row.kinds[kind] = StartingValues(kind);
    return row;
}

// The id goes along, so an action that was saved before keeps its identity.
Action ActionRow::ToAction() const {
    Action action(id, specId, name);
    for (const auto& [kind, values] : kinds) action.SetActionType(MakeActionType(kind, values));
    return action;
}

}  // namespace ql

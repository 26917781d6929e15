// The rows of rules, events and filters, and the reference counters.
#include "rules/db/PolicyRows.h"

#include <unordered_map>

#include "core/Trace.h"
#include "rules/db/Columns.h"

namespace ql {
namespace {

RuleKindRow ReadRuleKind(const Rows& rows, std::string_view idColumn) {
    return {.id = rows.Int(idColumn),
            .sessionTypeMask = ReadWord(rows, "QZSessionTypeID"),
            .condition = Condition{rows.Int("QZRuleTypeID")},
            .blockKind = BlockKind{rows.Int("AllowBlock")}};
}

std::unordered_map<RuleId, std::vector<RuleParamRow>> ReadParams(const Database& database) {
    std::unordered_map<RuleId, std::vector<RuleParamRow>> params;
    for (Rows rows = ReadTable(database, "RuleParameters", "rowid"); rows.Next();) {
        params[rows.Int("RuleId")].push_back({.type = static_cast<ParamType>(rows.Int("Type")),
                                              .number1 = ReadWord(rows, "Number1"),
                                              .number2 = ReadWord(rows, "Number2"),
                                              .string = rows.Text("String"),
                                              .message = rows.Text("Message")});
    }
    return params;
}

// The columns that Events and Filters share.
template <class Row>
std::optional<Row> ReadLine(const Rows& rows, std::string_view table) {
    Row row{.id = rows.Int("Id"),
            .name = rows.Text("Name"),
            .clientId = rows.Int("ClientId"),
            .serverId = rows.Int("ServerId"),
            .order = rows.Int("Order"),
            .description = rows.Text("Description"),
            .disabled = rows.Bool("Disabled"),
            .deleted = rows.Bool("Deleted")};
    const std::optional<CEffeTim> time = ReadEffectiveTime(rows);
    if (!time && !row.deleted) {
        TraceWrite("Error: Invalid time of ID:%d in %s Table.\r\n", row.id, table);
        return std::nullopt;
    }
    row.time = time.value_or(CEffeTim{});
    return row;
}

template <class Row>
void WriteLine(Database& database, std::string_view table, Row& row, Columns columns) {
    columns.insert(columns.end(), {{"Name", row.name},
                                   {"ClientId", row.clientId},
                                   {"ServerId", row.serverId},
                                   {"Order", row.order},
                                   {"Description", row.description},
                                   {"Disabled", row.disabled},
                                   {"Deleted", row.deleted}});
    AddEffectiveTime(columns, row.time);
    SaveRow(database, table, row.id, columns);
}

}  // namespace

std::vector<RuleKindRow> ReadRuleKinds(const Database& database) {
    std::vector<RuleKindRow> kinds;
    for (Rows rows = ReadTable(database, "ParserRuleTypes", "Id"); rows.Next();) {
        kinds.push_back(ReadRuleKind(rows, "Id"));
        kinds.back().parserRowId = rows.Int("ParserId");
    }
    return kinds;
}

std::vector<RuleRow> ReadRules(const Database& database) {
    auto params = ReadParams(database);
    std::vector<RuleRow> rules;
    for (Rows rows = ReadTable(database, "NewRulesQuery"); rows.Next();) {
        if (rows.IsNull("QZRuleTypeID")) {
            TraceWrite("Error: Invalid ParserRuleTypeId:%d in Rules Table.\r\n", rows.Int("ParserRuleTypeId"));
            continue;
        }
        RuleRow rule{.id = rows.Int("Id"),
                     .name = rows.Text("Name"),
                     .serviceId = rows.Int("ServiceID"),
                     .deleted = rows.Bool("Deleted")};
        rule.SetKind(ReadRuleKind(rows, "ParserRuleTypeId"));
        rule.params = std::move(params[rule.id]);
        rules.push_back(std::move(rule));
    }
    return rules;
}

void RuleRow::SetKind(const RuleKindRow& kind) {
    parserRuleTypeId = kind.id;
    sessionTypeMask = kind.sessionTypeMask;
    condition = kind.condition;
    blockKind = kind.blockKind;
}

void RuleRow::WriteToDB(Database& database) {
    SaveRow(database, "Rules", id,
            {{"Name", name}, {"ServiceId", serviceId}, {"ParserRuleTypeId", parserRuleTypeId}, {"Deleted", deleted}});
    DeleteRows(database, "RuleParameters", "RuleId", id);
    for (const RuleParamRow& param : params) {
        InsertRow(database, "RuleParameters",
                  {{"RuleId", id},
                   {"Type", param.type},
                   {"Number1", param.number1},
                   {"Number2", param.number2},
                   {"String", param.string},
                   {"Message", param.message}});
    }
}

std::vector<EventRow> ReadEvents(const Database& database) {
    std::vector<EventRow> events;
    for (Rows rows = ReadTable(database, "Events", R"(Priority, "Order", Id)"); rows.Next();) {
        std::optional<EventRow> event = ReadLine<EventRow>(rows, "Events");
        if (!event) continue;
        event->ruleId = rows.Int("RuleId");
        event->actionId = rows.Int("ActionId");
        event->priority = static_cast<uint8_t>(rows.Int("Priority"));
        event->type = static_cast<EventType>(rows.Int("Type"));
        events.push_back(std::move(*event));
    }
    return events;
}

void EventRow::WriteToDB(Database& database) {
    WriteLine(database, "Events", *this,
              {{"RuleId", ruleId}, {"ActionId", actionId}, {"Priority", priority}, {"Type", type}});
}

std::vector<FilterRow> ReadFilters(const Database& database) {
    std::vector<FilterRow> filters;
    for (Rows rows = ReadTable(database, "Filters"); rows.Next();) {
        std::optional<FilterRow> filter = ReadLine<FilterRow>(rows, "Filters");
        if (!filter) continue;
        filter->serviceId = rows.Int("ServiceId");
        filters.push_back(std::move(*filter));
    }
    return filters;
}

void FilterRow::WriteToDB(Database& database) {
    WriteLine(database, "Filters", *this, {{"ServiceId", serviceId}});
}

bool AddReference(Database& database, CountedTable table, int32_t id) {
    if (table == CountedTable::NetObjects && id == kAnyStationId) return true;
    constexpr std::array kNames{"NetObjects", "Services", "Rules", "Actions"};
    const char* const name = kNames[static_cast<size_t>(table)];
    return database.Execute(Format("UPDATE %s SET RefCount = RefCount + 1 WHERE Id = ?", name), {id}) != 0;
}

}  // namespace ql

/*
 * Loads the stored policy into a PolicyDraft and writes back the differences between the loaded
 * and the edited draft. Rows made while editing carry provisional ids, and PolicyWriter swaps
 * these for database ids as it goes: each step keeps a map from draft id to stored id, which later
 * steps use for their references. Rows absent from the edited draft are then marked as deleted or,
 * for users, removed. SavePolicy puts all this into one transaction.
 */
#include "rules/edit/PolicyDraft.h"

#include <unordered_map>

#include "actions/ActionList.h"
#include "actions/ActionStorage.h"
#include "rules/db/Columns.h"

namespace ql {
namespace {

// Counts afresh from the tables, so it must run after every other write. A comparison yields 0 or
// 1, so an object that is both client and server of an event counts twice. Unlike sum(), total()
// gives zero and not NULL when there are no rows.
constexpr std::string_view kRecountReferences = R"(
    UPDATE NetObjects SET RefCount =
        (SELECT total(ClientId = NetObjects.Id) + total(ServerId = NetObjects.Id) FROM Events WHERE NOT Deleted) +
        (SELECT total(ClientId = NetObjects.Id) + total(ServerId = NetObjects.Id) FROM Filters WHERE NOT Deleted);
    UPDATE Services SET RefCount =
        (SELECT count(*) FROM Rules WHERE ServiceId = Services.Id AND NOT Deleted) +
        (SELECT count(*) FROM Filters WHERE ServiceId = Services.Id AND NOT Deleted);
    UPDATE Rules SET RefCount = (SELECT count(*) FROM Events WHERE RuleId = Rules.Id AND NOT Deleted);
    UPDATE Actions SET RefCount = (SELECT count(*) FROM Events WHERE ActionId = Actions.Id AND NOT Deleted);
)";

template <class Row>
DraftTable<Row> WithoutDeleted(std::vector<Row> rows) {
    // Deleted rows stay in the database but never enter a draft, so saving does not touch them.
    std::erase_if(rows, [](const Row& row) { return row.deleted; });
    return {.rows = std::move(rows)};
}

DraftTable<ActionRow> LoadActions(const ActionStorage& storage) {
    CActionList list;
    list.Load(storage);
    DraftTable<ActionRow> table;
    for (const ActionPtr& action : list.All()) {
        if (!action->Deleted()) table.rows.push_back(ActionRow::Of(*action));
    }
    return table;
}

class PolicyWriter {
public:
    // The writer keeps references, so the storage and both drafts must outlive it.
    PolicyWriter(const ActionStorage& storage, const PolicyDraft& loaded, const PolicyDraft& edited)
        : m_storage(storage), m_database(storage.database), m_loaded(loaded), m_edited(edited) {}

    // Each table comes after those that it refers to.
    void Write() {
        WriteServices();
        WriteNetObjects();
        WriteActions();
        WriteRules();
        WriteEvents();
        WriteFilters();
        WriteUsers();
        m_database.ExecuteScript(kRecountReferences);
    }

private:
    using NewIds = std::unordered_map<int32_t, int32_t>;

    // Leaves a database id as it is and replaces a provisional one with the id its row was given.
    // The table referred to must have been written before. An unknown id throws, which ends the
    // save before the commit.
    static void Resolve(int32_t& id, const NewIds& ids) {
        if (!IsProvisionalId(id)) return;
        const auto found = ids.find(id);
        if (found == ids.end()) throw Error("The rules refer to a definition that is missing.");
        id = found->second;
    }

    template <class Row, class WriteRow>
    NewIds WriteChanged(const DraftTable<Row>& loaded, const DraftTable<Row>& edited, WriteRow write) {
        NewIds ids;
        // Works on a copy, so the edited draft keeps its provisional ids.
        for (Row row : edited) {
            const int32_t draftId = row.id;
            // A row equal to its loaded state is not written and gets no entry in the map.
            if (const Row* before = loaded.Find(draftId); before && *before == row) continue;
            // With kUnsavedId the row is stored as a new one. The write callback must leave the
            // new id in row.id, because the map entry is made from it.
            if (IsProvisionalId(draftId)) row.id = kUnsavedId;
            write(row);
            ids[draftId] = row.id;
        }
        return ids;
    }

    template <class Row>
    void MarkDeleted(std::string_view table, const DraftTable<Row>& loaded, const DraftTable<Row>& edited) {
        // The row itself stays in its table with the mark set, and only its absence from the
        // edited draft counts.
        for (Row row : loaded) {
            if (!edited.Find(row.id)) SaveRow(m_database, table, row.id, {{"Deleted", true}});
        }
    }

    void WriteServices() {
        m_services =
            WriteChanged(m_loaded.services, m_edited.services, [&](ServiceRow& row) { row.WriteToDB(m_database); });
        MarkDeleted("Services", m_loaded.services, m_edited.services);
    }

    // A group may hold an object that was made after it, so the members are written once every object has its id.
    void WriteNetObjects() {
        m_netObjects = WriteChanged(m_loaded.netObjects, m_edited.netObjects, [&](NetObjectRow& row) {
            row.members.clear();
            row.WriteToDB(m_database);
        });
        for (NetObjectRow row : m_edited.netObjects) {
            // The map is keyed by draft id, so this test has to come before row.id is resolved.
            // Objects that the first pass skipped still have their stored members, and those
            // without members are finished already.
            if (row.members.empty() || !m_netObjects.contains(row.id)) continue;
            Resolve(row.id, m_netObjects);
            for (NetGroupRow& member : row.members) Resolve(member.objectId, m_netObjects);
            row.WriteToDB(m_database);
        }
        MarkDeleted("NetObjects", m_loaded.netObjects, m_edited.netObjects);
    }

    void WriteActions() {
        m_actions = WriteChanged(m_loaded.actions, m_edited.actions, [&](ActionRow& row) {
            Action action = row.ToAction();
            action.SaveToDB(m_storage);
            // The id is given to the temporary Action and must be copied back, or rules that use a
            // new action would be linked to kUnsavedId.
            row.id = action.Id();
        });
        MarkDeleted("Actions", m_loaded.actions, m_edited.actions);
    }

    void WriteRules() {
        m_rules = WriteChanged(m_loaded.rules, m_edited.rules, [&](RuleRow& row) {
            Resolve(row.serviceId, m_services);
            row.WriteToDB(m_database);
        });
        MarkDeleted("Rules", m_loaded.rules, m_edited.rules);
    }

    void WriteEvents() {
        m_events = WriteChanged(m_loaded.events, m_edited.events, [&](EventRow& row) {
            Resolve(row.clientId, m_netObjects);
            Resolve(row.serverId, m_netObjects);
            Resolve(row.ruleId, m_rules);
            Resolve(row.actionId, m_actions);
            row.WriteToDB(m_database);
        });
        MarkDeleted("Events", m_loaded.events, m_edited.events);
    }

    void WriteFilters() {
        // The map is dropped because no later table refers to a filter.
        WriteChanged(m_loaded.filters, m_edited.filters, [&](FilterRow& row) {
            Resolve(row.clientId, m_netObjects);
            Resolve(row.serverId, m_netObjects);
            Resolve(row.serviceId, m_services);
            row.WriteToDB(m_database);
        });
        MarkDeleted("Filters", m_loaded.filters, m_edited.filters);
    }

    // No log keeps a user's id, so a user is really removed.
    void WriteUsers() {
        WriteChanged(m_loaded.users, m_edited.users, [&](UserRow& row) {
            // A user's events may be new as well, which is why users are written after events.
            for (EventId& event : row.events) Resolve(event, m_events);
            row.WriteToDB(m_database);
        });
        for (const UserRow& user : m_loaded.users) {
            if (m_edited.users.Find(user.id)) continue;
            // The permissions go first, so none is left that points to a removed user.
            DeleteRows(m_database, "UserPermissions", "UserId", user.id);
            DeleteRows(m_database, "Users", "Id", user.id);
        }
    }

    const ActionStorage& m_storage;
    Database& m_database;
    const PolicyDraft& m_loaded;
    const PolicyDraft& m_edited;
    // Each map is filled by the step that writes its table and is empty until then, so the order
    // in Write matters.
    NewIds m_services, m_netObjects, m_actions, m_rules, m_events;
};

}  // namespace

// The pointer leads into parsers and holds only while that list is unchanged. Null means that no
// parser has this row id.
const CParserEntry* PolicyDraft::FindParser(int32_t parserRowId) const {
    const auto found = std::ranges::find(parsers, parserRowId, &CParserEntry::id);
    return found == parsers.end() ? nullptr : &*found;
}

// A missing service or parser is no error here: both lead to DefaultTcp.
ParserId PolicyDraft::ParserOf(ServiceId service) const {
    const ServiceRow* row = services.Find(service);
    const CParserEntry* parser = row ? FindParser(row->parserRowId) : nullptr;
    return parser ? parser->parserId : ParserId::DefaultTcp;
}

// Prefers a kind that blocks or does not block as asked, and otherwise settles for the first one
// with this parser and condition. The caller may thus get a kind whose blockKind differs from the
// wish. Null comes back only when nothing fits parser and condition.
const RuleKindRow* PolicyDraft::FindKind(int32_t parserRowId, Condition condition, bool blocking) const {
    const RuleKindRow* offered = nullptr;
    for (const RuleKindRow& kind : kinds) {
        if (kind.parserRowId != parserRowId || kind.condition != condition) continue;
        if ((kind.blockKind != BlockKind::None) == blocking) return &kind;
        if (!offered) offered = &kind;
    }
    return offered;
}

bool PolicyDraft::Blocks(ActionId action) const {
    const ActionRow* row = actions.Find(action);
    return row && row->kinds.contains(ActionKind::Block);
}

// Parsers and kinds are not compared, as SavePolicy never writes them.
bool PolicyDraft::HasSameRows(const PolicyDraft& other) const {
    return services == other.services && netObjects == other.netObjects && actions == other.actions &&
           rules == other.rules && events == other.events && filters == other.filters && users == other.users;
}

PolicyDraft LoadPolicy(const ActionStorage& storage) {
    const Database& database = storage.database;
    PolicyDraft policy{.parsers = ReadParsers(database),
                       .kinds = ReadRuleKinds(database),
                       .services = WithoutDeleted(ReadServices(database)),
                       .netObjects = WithoutDeleted(ReadNetObjects(database)),
                       .actions = LoadActions(storage),
                       .rules = WithoutDeleted(ReadRules(database)),
                       .events = WithoutDeleted(ReadEvents(database)),
                       .filters = WithoutDeleted(ReadFilters(database)),
                       .users = {.rows = ReadUsers(database)}};
    // The stable sort keeps filters with an equal order in the sequence in which they were read.
    std::ranges::stable_sort(policy.filters.rows, {}, &FilterRow::order);
    return policy;
}

void SavePolicy(const ActionStorage& storage, const PolicyDraft& loaded, const PolicyDraft& edited) {
    Transaction transaction(storage.database);
    PolicyWriter(storage, loaded, edited).Write();
    // Reached only when every step went through, since an exception from Write skips it.
    transaction.Commit();
}

}  // namespace ql

// The policy while it is being edited: a plain value, so that a form can work on a copy and throw it away. It holds
// the rows that are not deleted, and nothing reaches the file before SavePolicy.
#pragma once

#include <algorithm>
#include <vector>

#include "rules/db/PolicyRows.h"
#include "rules/db/Users.h"
#include "rules/edit/ActionRow.h"

namespace ql {

struct ActionStorage;

/// A new row has a provisional id, below kUnsavedId, so that other rows can refer to it before it is written.
constexpr bool IsProvisionalId(int32_t id) {
    return id < kUnsavedId;
}

template <class Row>
struct DraftTable {
    std::vector<Row> rows;
    int32_t lastProvisionalId = kUnsavedId;

    auto begin() const { return rows.begin(); }
    auto end() const { return rows.end(); }

    const Row* Find(int32_t id) const {
        const auto found = std::ranges::find(rows, id, &Row::id);
        return found == rows.end() ? nullptr : &*found;
    }
    /// Replaces the row of that id or, for kUnsavedId, appends it. Returns its id.
    int32_t Put(Row row) {
        const auto found = std::ranges::find(rows, row.id, &Row::id);
        if (found != rows.end()) return (*found = std::move(row)).id;
        row.id = --lastProvisionalId;
        return rows.emplace_back(std::move(row)).id;
    }
    void Erase(int32_t id) {
        std::erase_if(rows, [id](const Row& row) { return row.id == id; });
    }
    bool operator==(const DraftTable& other) const { return rows == other.rows; }
};

struct PolicyDraft {
    std::vector<CParserEntry> parsers;
    std::vector<RuleKindRow> kinds;

    DraftTable<ServiceRow> services;
    DraftTable<NetObjectRow> netObjects;
    DraftTable<ActionRow> actions;
    DraftTable<RuleRow> rules;
    DraftTable<EventRow> events;  ///< in the order in which they are tried
    DraftTable<FilterRow> filters;
    DraftTable<UserRow> users;

    const CParserEntry* FindParser(int32_t parserRowId) const;
    ParserId ParserOf(ServiceId service) const;
    /// A parser may offer a condition twice, to log and to block: this prefers the kind that suits. Null when the
    /// parser does not offer it at all.
    const RuleKindRow* FindKind(int32_t parserRowId, Condition condition, bool blocking) const;
    bool Blocks(ActionId action) const;

    bool HasSameRows(const PolicyDraft& other) const;
};

/// Throws Error.
PolicyDraft LoadPolicy(const ActionStorage& storage);
/// Writes the difference between the two in one transaction, and counts the references anew. Throws Error, and then
/// has written nothing.
void SavePolicy(const ActionStorage& storage, const PolicyDraft& loaded, const PolicyDraft& edited);

}  // namespace ql

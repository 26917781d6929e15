#include "actions/Action.h"

#include <algorithm>

#include "actions/ActionStorage.h"
#include "actions/Alert.h"
#include "core/Trace.h"
#include "platform/Database.h"

namespace ql {
namespace {

ActionKind KindOf(const std::unique_ptr<ActionType>& kind) {
    return kind->Info().kind;
}

}  // namespace

Action::Action(ActionId id, int32_t specId, std::string name, bool deleted)
    : m_id(id), m_specId(specId), m_name(std::move(name)), m_deleted(deleted) {}

Action Action::Clone() const {
    Action copy(m_id, m_specId, m_name, m_deleted);
    for (const auto& kind : m_kinds) copy.SetActionType(kind->Clone());
    return copy;
}

uint32_t Action::Mask() const {
    return m_bits == 0 ? kNoKinds : m_bits;
}

ActionType* Action::GetActionType(ActionKind kind) {
    return Has(kind) ? std::ranges::find(m_kinds, kind, KindOf)->get() : nullptr;
}

const ActionType* Action::GetActionType(ActionKind kind) const {
    return Has(kind) ? std::ranges::find(m_kinds, kind, KindOf)->get() : nullptr;
}

void Action::SetActionType(std::unique_ptr<ActionType> kind) {
    const ActionKind bit = KindOf(kind);
    RemoveActionType(bit);
    m_bits |= static_cast<uint32_t>(bit);
    m_kinds.insert(std::ranges::lower_bound(m_kinds, bit, {}, KindOf), std::move(kind));
}

bool Action::RemoveActionType(ActionKind kind) {
    if (!Has(kind)) return false;
    m_bits &= ~static_cast<uint32_t>(kind);
    m_kinds.erase(std::ranges::find(m_kinds, kind, KindOf));
    return true;
}

void Action::LoadFromDB(const ActionStorage& storage, uint32_t mask) {
    if (mask == kNoKinds) return;
    for (const KindInfo& info : AllActionKinds()) {
        if ((mask & static_cast<uint32_t>(info.kind)) == 0) continue;
        std::unique_ptr<ActionType> kind = MakeActionType(info.kind);
        try {
            kind->LoadFromDB(storage, m_id);
        } catch (const Error& error) {
            TraceWrite("Action \"%s\": cannot read table %s: %s", m_name, info.table, error.what());
        }
        SetActionType(std::move(kind));
    }
}

void Action::SaveToDB(const ActionStorage& storage) {
    Database& database = storage.database;
    Transaction transaction(database);
    const auto mask = static_cast<int32_t>(Mask());
    ActionId id = m_id;
    if (id == kUnsaved) {
        id = static_cast<ActionId>(database.Insert(
            "INSERT INTO Actions (SpecId, Name, ActionType, Deleted) VALUES (?, ?, ?, 0)", {m_specId, m_name, mask}));
    } else if (database.Execute("UPDATE Actions SET Name=?, ActionType=? WHERE Id=?", {m_name, mask, id}) == 0) {
        throw Error(Format("The action \"%s\" is no longer in the rules database.", m_name));
    }
    for (const KindInfo& info : AllActionKinds()) {
        if (const ActionType* kind = GetActionType(info.kind))
            kind->SaveToDB(storage, id);
        else if (m_id != kUnsaved)
            DeleteKindRows(database, *MakeActionType(info.kind), id);
    }
    transaction.Commit();
    m_id = id;
}

void Action::ExecuteAll(const Alert& alert) const {
    for (const auto& kind : m_kinds) {
        if (kind->Info().overNetwork && alert.IsAboutOwnDelivery()) continue;
        try {
            kind->Execute(alert);
        } catch (const std::exception& error) {
            alert.Failures().Write("Action \"%s\", %s: %s", m_name, kind->Info().label, error.what());
        }
    }
}

void Action::StopAll() const {
    for (const auto& kind : m_kinds) kind->Stop();
}

}  // namespace ql

#include "actions/ActionList.h"

#include <algorithm>

#include "actions/ActionPacket.h"
#include "actions/ActionStorage.h"
#include "platform/Database.h"

namespace ql {
namespace {

std::vector<ActionPtr> ReadActions(const ActionStorage& storage, std::string_view query, const SqlValues& values) {
    std::vector<ActionPtr> actions;
    for (Rows rows = storage.database.QueryNamed("Actions", query, values); rows.Next();) {
        auto action =
            std::make_shared<Action>(rows.Int("Id"), rows.Int("SpecId"), rows.Text("Name"), rows.Bool("Deleted"));
        action->LoadFromDB(storage, static_cast<uint32_t>(rows.Int("ActionType")));
        actions.push_back(std::move(action));
    }
    return actions;
}

constexpr int32_t SpecIdOf(SystemAlert alert) {
    return static_cast<int32_t>(alert);
}

}  // namespace

void CActionList::Load(const ActionStorage& storage) {
    std::vector<ActionPtr> actions = ReadActions(storage, "SELECT * FROM Actions ORDER BY Id", {});
    const std::lock_guard lock(m_mutex);
    m_actions.swap(actions);
    ++m_revision;
}

bool CActionList::Reload(const ActionStorage& storage, int32_t specId) {
    const std::vector<ActionPtr> found = ReadActions(storage, "SELECT * FROM Actions WHERE SpecId=? LIMIT 1", {specId});
    found.empty() ? Remove(specId) : Add(found.front());
    return !found.empty();
}

void CActionList::Add(ActionPtr action) {
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_actions, [&](const ActionPtr& other) {
        return other->Id() == action->Id() ||
               (other->SpecId() != Action::kOrdinary && other->SpecId() == action->SpecId());
    });
    m_actions.push_back(std::move(action));
    ++m_revision;
}

void CActionList::Remove(int32_t specId) {
    if (specId == Action::kOrdinary) return;
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_actions, [&](const ActionPtr& action) { return action->SpecId() == specId; });
    ++m_revision;
}

void CActionList::RemoveAll() {
    const std::lock_guard lock(m_mutex);
    m_actions.clear();
    ++m_revision;
}

ActionPtr CActionList::FindById(ActionId id) const {
    const std::lock_guard lock(m_mutex);
    const auto found = std::ranges::find(m_actions, id, &Action::Id);
    return found != m_actions.end() ? *found : nullptr;
}

ActionPtr CActionList::FindBySpecId(int32_t specId) const {
    if (specId == Action::kOrdinary) return nullptr;
    const std::lock_guard lock(m_mutex);
    const auto found = std::ranges::find(m_actions, specId, &Action::SpecId);
    return found != m_actions.end() ? *found : nullptr;
}

ActionPtr CActionList::GetNewStationAction() const {
    return FindBySpecId(SpecIdOf(SystemAlert::NewStation));
}

ActionPtr CActionList::GetOverloadAction() const {
    return FindBySpecId(SpecIdOf(SystemAlert::NetworkOverload));
}

ActionPtr CActionList::GetLowDiskAction() const {
    return FindBySpecId(SpecIdOf(SystemAlert::LowDiskSpace));
}

ActionPtr CActionList::GetContentAlertAction() const {
    return FindBySpecId(SpecIdOf(SystemAlert::OutdatedContent));
}

std::vector<ActionPtr> CActionList::All() const {
    const std::lock_guard lock(m_mutex);
    return m_actions;
}

}  // namespace ql

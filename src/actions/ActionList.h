// Every action of the loaded rules, by id and by special number. Callable from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "actions/Action.h"

namespace ql {

class CActionList {
public:
    // Replaces the whole list by the rows of table Actions. Throws Error, leaving the list as it was.
    void Load(const ActionStorage& storage);
    // Reads one predefined action anew; false, and the number has no action, when its row is gone. Throws Error.
    bool Reload(const ActionStorage& storage, int32_t specId);

    // Replaces an action of the same id or special number.
    void Add(ActionPtr action);
    void Remove(int32_t specId);
    void RemoveAll();

    // Each answers null when there is none.
    ActionPtr FindById(ActionId id) const;
    ActionPtr FindBySpecId(int32_t specId) const;
    ActionPtr GetNewStationAction() const;
    ActionPtr GetOverloadAction() const;
    ActionPtr GetLowDiskAction() const;
    ActionPtr GetContentAlertAction() const;

    // In the order added.
    std::vector<ActionPtr> All() const;
    // Grows with every change.
    uint64_t Revision() const { return m_revision; }

private:
    mutable std::mutex m_mutex;
    std::vector<ActionPtr> m_actions;
    std::atomic<uint64_t> m_revision = 0;
};

}  // namespace ql

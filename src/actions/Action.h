// What an event does when it fires: a named set of action kinds, one row of table Actions.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "actions/ActionType.h"

namespace ql {

// Built or loaded by one thread, then shared as an ActionPtr and never changed: to edit one, Clone it.
class Action {
public:
    static constexpr ActionId kUnsaved = -1;
    static constexpr int32_t kOrdinary = 0;  // the SpecId of an action that is not predefined
    static constexpr uint32_t kNoKinds = 0xFFFFFFFF;

    Action(ActionId id, int32_t specId, std::string name, bool deleted = false);
    Action Clone() const;

    ActionId Id() const { return m_id; }
    int32_t SpecId() const { return m_specId; }
    const std::string& Name() const { return m_name; }
    bool Deleted() const { return m_deleted; }
    void Rename(std::string name) { m_name = std::move(name); }

    // As stored in column ActionType.
    uint32_t Mask() const;
    bool Has(ActionKind kind) const { return (m_bits & static_cast<uint32_t>(kind)) != 0; }
    bool HasMailOrFax() const { return Has(ActionKind::EMail) || Has(ActionKind::Fax); }

    std::span<const std::unique_ptr<ActionType>> Kinds() const { return m_kinds; }
    ActionType* GetActionType(ActionKind kind);
    const ActionType* GetActionType(ActionKind kind) const;
    void SetActionType(std::unique_ptr<ActionType> kind);
    bool RemoveActionType(ActionKind kind);

    // action.Get<ActionBlock>() is null when the action does not block.
    template <class Kind>
    const Kind* Get() const {
        return static_cast<const Kind*>(GetActionType(Kind::kInfo.kind));
    }
    // action.Add<ActionMessage>().message.Set("...") adds the kind, replacing one that is there.
    template <class Kind>
    Kind& Add() {
        SetActionType(std::make_unique<Kind>());
        return static_cast<Kind&>(*GetActionType(Kind::kInfo.kind));
    }

    // Makes and loads the kinds of `mask`. A kind that cannot be read is traced and keeps its defaults.
    void LoadFromDB(const ActionStorage& storage, uint32_t mask);
    // Adds the row of an unsaved action and takes its id, or updates the row; then replaces the rows of the kinds.
    // All or nothing, also inside a caller's transaction. Throws Error.
    void SaveToDB(const ActionStorage& storage);

    // One kind's failure is traced and does not stop the others.
    void ExecuteAll(const Alert& alert) const;
    void StopAll() const;

private:
    ActionId m_id;
    int32_t m_specId;
    std::string m_name;
    bool m_deleted;
    uint32_t m_bits = 0;
    std::vector<std::unique_ptr<ActionType>> m_kinds;  // by rising bit
};

using ActionPtr = std::shared_ptr<const Action>;

}  // namespace ql

// An action as a plain value that can be copied and compared.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "actions/Action.h"
#include "rules/RuleCodes.h"

namespace ql {

/// The values of one kind, in the order of its fields.
using KindValues = std::vector<FieldValue>;

KindValues ValuesOf(const ActionType& kind);
std::unique_ptr<ActionType> MakeActionType(ActionKind kind, const KindValues& values);
/// What a kind holds when the user ticks it: texts that already say something useful.
KindValues StartingValues(ActionKind kind);

struct ActionRow {
    ActionId id = kUnsavedId;
    int32_t specId = Action::kOrdinary;
    std::string name{};
    std::map<ActionKind, KindValues> kinds{};

    static ActionRow Of(const Action& action);
    /// A new action with the starting values of these kinds.
    static ActionRow With(const std::vector<ActionKind>& kinds);
    Action ToAction() const;

    bool IsSpecial() const { return specId != Action::kOrdinary; }
    bool operator==(const ActionRow&) const = default;
};

}  // namespace ql

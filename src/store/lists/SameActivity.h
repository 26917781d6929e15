// When a new violation is only more of an activity that is already listed, and the keys by which to find that row.
#pragma once

#include <compare>
#include <vector>

#include "core/Records.h"

namespace ql {

struct ActivityKey {
    enum class Aspect : uint8_t { Identity, Source, Target };

    uint64_t value = 0;
    uint32_t detail = 0;
    ViolationKind kind{};
    Aspect aspect{};

    auto operator<=>(const ActivityKey&) const = default;
};

/// A row and a new record are the same activity when they have a key in common and the row still absorbs.
/// A row's keys depend on its ignore mode.
std::vector<ActivityKey> KeysOfRow(const SecViolRecord& row);
std::vector<ActivityKey> KeysOfRecord(const SecViolRecord& record);
/// A marked row does so for good, any other for two minutes after its last detection.
bool StillAbsorbs(const SecViolRecord& row, const SecViolRecord& record);

}  // namespace ql

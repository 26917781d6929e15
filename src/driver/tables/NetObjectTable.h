// The driver's copy of the network objects: the sets of stations that filters and blockers name.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "driver/Records.h"

namespace ql {

struct StationAddress {
    Ipv4Address address;
    MacAddress mac;

    bool operator==(const StationAddress&) const = default;
};

/// Ids are resolved when matching, so records may come in any order.
class NetObjectTable {
public:
    void Add(const NetObjectRecord& object);
    void AddMember(const NetGroupRecord& member);
    void RemoveAddress(int32_t groupId, Ipv4Address address);

    /// An unknown id or a cycle matches nothing, negated or not.
    bool Matches(int32_t id, const StationAddress& station);

    /// The one address that the object stands for, when it is a plain address.
    std::optional<Ipv4Address> SoleAddress(int32_t id) const;

private:
    enum class Answer : uint8_t { No, Yes, Unknown, Cycle };

    struct Object {
        std::optional<NetObjectRecord> record;
        std::unordered_set<Ipv4Address> addresses;
        std::unordered_set<MacAddress> macs;
        std::vector<int32_t> members;

        // Each object is evaluated once for a question, however many groups share it.
        uint64_t question = 0;
        Answer answer = Answer::No;
    };

    Answer Ask(int32_t id, const StationAddress& station, int depth);
    Answer Evaluate(const Object& object, const StationAddress& station, int depth);
    Answer EvaluateGroup(const Object& group, const StationAddress& station, int depth);
    bool IsOnSide(bool inside, const StationAddress& station, int depth);

    std::unordered_map<int32_t, Object> m_objects;
    uint64_t m_question = 0;
};

}  // namespace ql

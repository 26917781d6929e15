/*
 * Answers whether a station belongs to a network object, following groups, negations and the own
 * network by id. Matches starts a new question and Ask recurses through Evaluate, storing an
 * object's answer under the question's number so that shared objects are not worked out again.
 * Records and members are filed under the same id in either order; until its record comes, an
 * object answers Unknown.
 */
#include "driver/tables/NetObjectTable.h"

#include <algorithm>

#include "core/PrivateAddress.h"

namespace ql {
namespace {

constexpr int kDeepestNesting = 200;

}  // namespace

void NetObjectTable::Add(const NetObjectRecord& object) {
    // Only the record is replaced: members that came earlier stay.
    m_objects[object.id].record = object;
}

void NetObjectTable::AddMember(const NetGroupRecord& member) {
    Object& group = m_objects[member.groupId];
    switch (member.kind) {
        case DriverMemberKind::Address:
            group.addresses.insert(member.address);
            break;
        case DriverMemberKind::Mac:
            group.macs.insert(member.mac);
            break;
        case DriverMemberKind::Object:
            if (std::ranges::count(group.members, member.objectId) == 0) group.members.push_back(member.objectId);
            break;
    }
}

void NetObjectTable::RemoveAddress(int32_t groupId, Ipv4Address address) {
    if (const auto group = m_objects.find(groupId); group != m_objects.end()) group->second.addresses.erase(address);
}

bool NetObjectTable::Matches(int32_t id, const StationAddress& station) {
    // Counting up makes the stored answers stale without visiting them. The first question is 1,
    // so an object's initial 0 does not pass for answered.
    ++m_question;
    return id == kAnyServerObjectId || Ask(id, station, 0) == Answer::Yes;
}

std::optional<Ipv4Address> NetObjectTable::SoleAddress(int32_t id) const {
    const auto found = m_objects.find(id);
    if (found == m_objects.end() || !found->second.record) return std::nullopt;
    const NetObjectRecord& record = *found->second.record;
    return record.kind == DriverObjectKind::Address ? std::optional(record.address) : std::nullopt;
}

NetObjectTable::Answer NetObjectTable::Ask(int32_t id, const StationAddress& station, int depth) {
    const auto found = m_objects.find(id);
    if (found == m_objects.end() || !found->second.record) return Answer::Unknown;
    // Long chains without a loop end here too, which bounds the stack that the recursion takes.
    if (depth > kDeepestNesting) return Answer::Cycle;
    Object& object = found->second;
    if (object.question != m_question) {
        object.question = m_question;
        object.answer = Answer::Cycle;  // for whoever asks while it is being evaluated
        object.answer = Evaluate(object, station, depth + 1);
    }
    return object.answer;
}

NetObjectTable::Answer NetObjectTable::Evaluate(const Object& object, const StationAddress& station, int depth) {
    const NetObjectRecord& record = *object.record;
    const auto answer = [](bool yes) { return yes ? Answer::Yes : Answer::No; };
    switch (record.kind) {
        case DriverObjectKind::Any:
            return Answer::Yes;
        case DriverObjectKind::Address:
            return answer(station.address == record.address);
        case DriverObjectKind::Mac:
            return answer(station.mac == record.mac);
        case DriverObjectKind::Subnet:
            // Both sides are masked, so the record may name any host of the subnet: with a mask
            // over all but the last byte, a record ending in 77 matches a station ending in 5.
            return answer((station.address & record.maskOrLast) == (record.address & record.maskOrLast));
        case DriverObjectKind::Range:
            return answer(record.address <= station.address && station.address <= record.maskOrLast);
        case DriverObjectKind::Group:
            return EvaluateGroup(object, station, depth);
        case DriverObjectKind::Outside:
        case DriverObjectKind::Inside:
            return answer(IsOnSide(record.kind == DriverObjectKind::Inside, station, depth));
        case DriverObjectKind::Not: {
            const Answer excluded = Ask(record.excludedId, station, depth);
            // Only a firm answer is turned round. Unknown and Cycle pass through, or a missing
            // object would make its negation match every station.
            return excluded == Answer::Yes || excluded == Answer::No ? answer(excluded == Answer::No) : excluded;
        }
    }
    return Answer::Unknown;
}

NetObjectTable::Answer NetObjectTable::EvaluateGroup(const Object& group, const StationAddress& station, int depth) {
    if (group.addresses.contains(station.address) || group.macs.contains(station.mac)) return Answer::Yes;
    Answer result = Answer::No;
    for (const int32_t member : group.members) {
        const Answer answer = Ask(member, station, depth);
        if (answer == Answer::Yes) return answer;
        // Cycle outlasts a No, so that a negation of this group does not match on half an answer,
        // but a later member's Yes still wins. An Unknown member counts as No.
        if (answer == Answer::Cycle) result = answer;
    }
    return result;
}

// While the own network is not defined, every station is on both sides.
bool NetObjectTable::IsOnSide(bool inside, const StationAddress& station, int depth) {
    const auto own = m_objects.find(kMySubnetObjectId);
    if (own == m_objects.end() || !own->second.record || own->second.record->kind == DriverObjectKind::Any) return true;
    // A private address is inside even when the own subnet does not cover it. For other addresses,
    // Unknown or Cycle from Ask counts as outside.
    return inside == (IsPrivateAddress(station.address) || Ask(kMySubnetObjectId, station, depth) == Answer::Yes);
}

}  // namespace ql

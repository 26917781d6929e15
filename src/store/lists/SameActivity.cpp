#include "store/lists/SameActivity.h"

#include <algorithm>

namespace ql {
namespace {

using Aspect = ActivityKey::Aspect;

constexpr int64_t kRecentSeconds = 120;

// What makes two violations of a kind one activity.
enum class Match {
    None,
    MacAndStation,
    SourceAndStation,
    PairEitherWay,
    Pair,
    PairAndPort,
    TargetAndPort,
    EitherEnd,
    Target
};

constexpr std::array<Match, kViolationKindCount> kMatches{
    Match::MacAndStation,     // MAC spoofing
    Match::SourceAndStation,  // IP spoofing
    Match::PairEitherWay,     // ping flooding
    Match::PairEitherWay,     // ping abuse
    Match::Pair,              // SYN attack
    Match::Pair,              // TCP port scan
    Match::Pair,              // UDP port scan
    Match::PairAndPort,       // WinNuke
    Match::TargetAndPort,     // land
    Match::Pair,              // teardrop
    Match::EitherEnd,         // sweep
    Match::PairAndPort,       // TCP overlap
    Match::Target,            // smurf
    Match::PairEitherWay,     // UDP flooding
};

Match MatchOf(ViolationKind kind) {
    return IsViolationKind(kind) ? kMatches[ViolationIndex(kind)] : Match::None;
}

ActivityKey AddressKey(const SecViolRecord& record, Aspect aspect, Ipv4Address address) {
    return {address.HostOrder(), 0, record.kind, aspect};
}

std::vector<ActivityKey> IdentityKeys(const SecViolRecord& record) {
    const uint64_t source = record.sourceIp.HostOrder();
    const uint64_t target = record.targetIp.HostOrder();
    const auto key = [&](uint64_t value, uint32_t detail = 0) {
        return ActivityKey{value, detail, record.kind, Aspect::Identity};
    };
    switch (MatchOf(record.kind)) {
        case Match::MacAndStation:
            return {key(record.mac.Number(), record.sourceStation)};
        case Match::SourceAndStation:
            return {key(source, record.sourceStation)};
        case Match::PairEitherWay:
            return {key(std::min(source, target) << 32 | std::max(source, target))};
        case Match::Pair:
            return {key(source << 32 | target)};
        case Match::PairAndPort:
            return {key(source << 32 | target, record.targetPort)};
        case Match::TargetAndPort:
            return {key(target, record.targetPort)};
        case Match::EitherEnd:
            return {key(source, 0), key(target, 1)};
        case Match::Target:
            return {key(target)};
        case Match::None:
            break;
    }
    return {};
}

}  // namespace

std::vector<ActivityKey> KeysOfRow(const SecViolRecord& row) {
    const Match match = MatchOf(row.kind);
    const IgnoreMode mode = row.ignoreMode;
    // For these kinds "Both" means either side; for a plain pair it means the pair, and the rest know no sides.
    const bool eitherSide = match == Match::PairEitherWay || match == Match::PairAndPort;
    if (mode == IgnoreMode::Never || !(eitherSide || (match == Match::Pair && mode != IgnoreMode::Both))) {
        return IdentityKeys(row);
    }
    std::vector<ActivityKey> keys;
    if (mode != IgnoreMode::ForDestination) keys.push_back(AddressKey(row, Aspect::Source, row.sourceIp));
    if (mode != IgnoreMode::ForSource) keys.push_back(AddressKey(row, Aspect::Target, row.targetIp));
    return keys;
}

std::vector<ActivityKey> KeysOfRecord(const SecViolRecord& record) {
    std::vector<ActivityKey> keys = IdentityKeys(record);
    keys.push_back(AddressKey(record, Aspect::Source, record.sourceIp));
    keys.push_back(AddressKey(record, Aspect::Target, record.targetIp));
    if (MatchOf(record.kind) == Match::PairEitherWay) {
        keys.push_back(AddressKey(record, Aspect::Source, record.targetIp));
        keys.push_back(AddressKey(record, Aspect::Target, record.sourceIp));
    }
    return keys;
}

bool StillAbsorbs(const SecViolRecord& row, const SecViolRecord& record) {
    return row.ignoreMode != IgnoreMode::Never || int64_t{record.lastTime} - row.lastTime <= kRecentSeconds;
}

}  // namespace ql

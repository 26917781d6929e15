// The fourteen kinds of low-level security violation, and their names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/Strings.h"

namespace ql {

enum class ViolationKind : uint16_t {
    MacSpoofing = 100,
    IpSpoofing,
    PingFlooding,
    PingAbuse,
    SynAttack,
    TcpPortScan,
    UdpPortScan,
    WinNuke,
    Land,
    Teardrop,
    Sweep,
    TcpOverlap,
    Smurf,
    UdpFlooding,
};

/// In the order of the kinds. They also name the kinds' settings.
inline constexpr std::array<StringEntry, 14> kViolationNames{{
    {11992, "Mac Spoofing"},
    {11993, "IP spoofing"},
    {11994, "Ping Flooding"},
    {11995, "Ping Abuse"},
    {11996, "SYN Attack"},
    {11997, "TCP Port Scanning"},
    {11922, "UDP Port Scanning"},
    {12226, "\"WinNuke\" attack"},
    {12228, "Land (latierra) attack"},
    {12252, "Teardrop (nestea) attack"},
    {12285, "\"Sweep\" attack"},
    {12297, "TCP packets overlapping"},
    {12402, "Smurf (Pong) attack"},
    {12405, "UDP flooding"},
}};
inline constexpr size_t kViolationKindCount = kViolationNames.size();

constexpr size_t ViolationIndex(ViolationKind kind) {
    return static_cast<size_t>(kind) - static_cast<size_t>(ViolationKind::MacSpoofing);
}

constexpr ViolationKind ViolationKindAt(size_t index) {
    return static_cast<ViolationKind>(static_cast<size_t>(ViolationKind::MacSpoofing) + index);
}

constexpr bool IsViolationKind(ViolationKind kind) {
    return ViolationIndex(kind) < kViolationKindCount;
}

constexpr bool IsSpoofing(ViolationKind kind) {
    return kind == ViolationKind::MacSpoofing || kind == ViolationKind::IpSpoofing;
}

/// Entry 0, with an empty text, for a number that is no kind.
constexpr StringEntry GetViolationNameId(ViolationKind kind) {
    return IsViolationKind(kind) ? kViolationNames[ViolationIndex(kind)] : StringEntry{0, ""};
}

}  // namespace ql

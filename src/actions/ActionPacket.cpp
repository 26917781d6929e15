#include "actions/ActionPacket.h"

namespace ql {

Seconds UndatedAlertTime() {
    // mktime reads the time zone, which no worker thread may do first: see the warm-up below.
    static const Seconds kTime = [] {
        std::tm date{};
        date.tm_year = 80;
        date.tm_mday = 1;
        date.tm_isdst = -1;
        return std::mktime(&date);
    }();
    return kTime;
}

namespace {
// Computed while the program loads, on the main thread, before any parser thread can ask.
[[maybe_unused]] const Seconds g_undatedAlertTimeAtLoad = UndatedAlertTime();
}  // namespace

ActionPacket ActionPacket::ForSystemAlert(SystemAlert alert, ActionPtr action) {
    ActionPacket packet;
    packet.alertClass = AlertClass::System;
    packet.systemAlert = alert;
    packet.startTime = packet.endTime = Clock::Now();
    packet.action = std::move(action);
    packet.runKinds = true;
    return packet;
}

ActionPacket ActionPacket::ForOutdatedContent(ActionPtr action, std::string_view database, Seconds lastUpdate) {
    ActionPacket packet = ForSystemAlert(SystemAlert::OutdatedContent, std::move(action));
    packet.outdatedDatabase = database;
    packet.endTime = lastUpdate;
    return packet;
}

ActionPacket ActionPacket::ForViolation(const SecViolRecord& violation, ActionPtr action) {
    ActionPacket packet;
    packet.alertClass = AlertClass::SuspiciousActivity;
    packet.clientMac = violation.mac;
    packet.clientIp = violation.sourceIp;
    packet.serverIp = violation.targetIp;
    packet.clientStationId = violation.sourceStation;
    packet.serverStationId = violation.targetStation;
    packet.startTime = violation.firstTime != 0 ? Seconds{violation.firstTime} : Clock::Now();
    packet.action = std::move(action);
    packet.runKinds = true;
    return packet;
}

uint32_t ActionPacket::Duration() const {
    if (!HasEvent()) return 0;
    // An open session has no end time yet.
    const Seconds end = endTime < startTime ? Clock::Now() : endTime;
    return end > startTime ? Saturate32(static_cast<uint64_t>(end - startTime)) : 0;
}

std::optional<LogId> ActionPacket::SessionLog() const {
    // For the blocked-sessions tree the record's field is a mark, not an id.
    const bool hasSession = (HasEvent() || finished) && !matchedByDriver && !blockedTree;
    return hasSession && record.logId != kNoLog ? std::optional(record.logId) : std::nullopt;
}

}  // namespace ql

// The names and texts behind the ids of one packet, as placeholders and exports show them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "actions/ActionPacket.h"
#include "actions/ActionServices.h"

namespace ql {

// Captured bytes as one line of UTF-8: control characters become blanks, so that they can forge nothing.
std::string OneLine(std::string_view captured);

std::string FormatAlertTime(Seconds time);

// The texts are as they were captured; pass them through OneLine before they leave the program.
class AlertTexts {
public:
    AlertTexts(const ActionPacket& packet, const AlertTables& tables) : m_packet(packet), m_tables(tables) {}

    const ActionPacket& Packet() const { return m_packet; }
    const AlertTables& Tables() const { return m_tables; }

    // Looked up by address where the producer has not done so.
    std::optional<StationId> ClientStation() const;
    std::optional<StationId> ServerStation() const;

    std::string ClientName() const;
    std::string ServerName() const;  // the real server, if there is a proxy
    std::string ProxyName() const;   // empty without one
    std::string ConnectedServerName() const;

    // Empty for id 0.
    std::string MiscText(TextId id) const;
    std::string UserText(TextId id) const;

    std::string ProtocolName() const;
    std::string FullUrl() const;
    std::string LogPath() const;  // empty without a log
    std::optional<std::string> EventName() const;

private:
    const ActionPacket& m_packet;
    const AlertTables& m_tables;
};

}  // namespace ql

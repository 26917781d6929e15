#include "actions/AlertRecords.h"

#include <optional>
#include <string>
#include <utility>

#include "actions/Action.h"
#include "actions/Alert.h"
#include "actions/kinds/ActionArchiveLog.h"
#include "core/Options.h"
#include "store/log/SessionFile.h"
#include "store/tables/StationTable.h"
#include "store/tables/TextTable.h"

namespace ql {
namespace {

using Type = LogRecordType;

class RecordWriter {
public:
    RecordWriter(const Alert& alert, SessionFile& file)
        : m_alert(alert), m_packet(alert.Packet()), m_tables(alert.Tables()), m_file(file) {}

    void WriteSession() {
        if (const auto offset = m_file.AddValue(Type::AlertSessionType, m_packet.sessionType))
            m_file.SetIndexEntry(kAlertIndexSlot, *offset);
        m_file.AddValue(Type::AlertServiceId, m_packet.serviceId);
        m_file.AddValue(Type::AlertTruncated, uint32_t{m_packet.truncated});
        AddText(Type::AlertTitle, m_tables.texts, m_packet.titleId);
        AddText(Type::AlertUser, m_tables.users, m_packet.userId);
        m_file.AddValue(Type::AlertEventId, m_packet.eventId);
        if (m_packet.realServerId != 0) Add(Type::AlertRealServer, ServerName(m_packet.realServerId));
    }

    void WriteUrl() {
        if (m_packet.urlSchemeId <= 0) return;
        AddText(Type::AlertUrlScheme, m_tables.texts, m_packet.urlSchemeId);
        Add(Type::AlertUrlHost, ServerName(m_packet.urlHostId));
        Add(Type::AlertUrlPath, m_tables.texts.GetText(m_packet.urlPathId));
        m_file.AddValue(Type::AlertUrlPort, m_packet.urlPort);
        AddText(Type::AlertHostName, m_tables.texts, m_packet.hostNameId);
        const bool byName = m_packet.hostNameId != 0;
        const UrlRecord url{m_packet.urlSchemeId, byName ? m_packet.hostNameId : m_packet.urlHostId, m_packet.urlPathId,
                            m_packet.urlPort};
        m_file.AddValue(byName ? Type::AlertUrlByHostName : Type::AlertUrlByStation, url);
    }

    void WriteDetails() {
        m_file.AddValue(Type::AlertStartTime, static_cast<uint32_t>(m_packet.startTime));
        m_file.AddValue(Type::AlertEndTime, static_cast<uint32_t>(std::max(m_packet.startTime, m_packet.endTime)));
        if (m_packet.contentFlags != ActionPacket::kNotChecked)
            m_file.AddValue(Type::AlertContentFlags, m_packet.contentFlags);
        if (m_packet.contentDetail != ActionPacket::kNotChecked)
            m_file.AddValue(Type::AlertContentDetail, m_packet.contentDetail);
        if (m_packet.serverStationId != 0) Add(Type::AlertServerName, ServerName(m_packet.serverStationId));
        AddStation(Type::AlertClientName, m_tables.clients, m_packet.clientStationId);
        if (m_packet.direction != AlertDirection::Unknown) m_file.AddValue(Type::AlertDirection, m_packet.direction);
        m_file.AddValue(Type::AlertContentKind, m_packet.contentKind);
        AddText(Type::AlertRecipient, m_tables.users, m_packet.recipientId);
        AddText(Type::AlertNewsgroup, m_tables.texts, m_packet.newsgroupId);
    }

    void WriteArchive(bool madeForAlert) {
        const SessionAddressBlock addresses{m_packet.clientMac,
                                            m_packet.serverMac,
                                            m_packet.clientIp,
                                            m_packet.serverIp,
                                            m_packet.clientPort,
                                            m_packet.serverPort,
                                            m_tables.clients.GetLogName(m_alert.ClientStation().value_or(kNoStation)),
                                            m_tables.servers.GetLogName(m_alert.ServerStation().value_or(kNoStation))};
        m_file.AddValue(Type::ArchiveAddresses, addresses);
        if (!m_packet.serviceName.empty()) Add(Type::ArchiveServiceName, m_packet.serviceName);
        m_file.AddValue(Type::ArchiveUrlCategories, m_packet.urlCategories);
        if (const std::optional<std::string> event = m_alert.EventName()) Add(Type::ArchiveEventName, *event);
        AddText(Type::ArchiveNtUser, m_tables.users, m_packet.ntUserId);

        const ActionServices& services = m_alert.Services();
        m_file.AddValue(Type::ArchiveWorkspaceId, madeForAlert ? -1 : services.options.workspaceId.load());
        m_file.AddValue(Type::ArchiveInstallation,
                        services.settings.GetInt(ActionArchiveLog::kDataClientSection, "InstallationNumber", 0));
    }

private:
    void Add(LogRecordType type, std::string_view text) { m_file.AddRecord(type, AsBytes(text)); }

    void AddText(LogRecordType type, const CTextTable& table, TextId id) {
        if (id != 0) Add(type, table.GetText(id));
    }

    void AddStation(LogRecordType type, const CStationTable& table, StationId id) {
        if (id != 0) Add(type, table.GetNameById(id));
    }

    // The URL's host is most often the server itself: one look into the table, whose lock the analyzer takes for
    // every frame, serves both records.
    const std::string& ServerName(StationId id) {
        if (!m_server || m_server->first != id) m_server.emplace(id, m_tables.servers.GetNameById(id));
        return m_server->second;
    }

    const Alert& m_alert;
    const ActionPacket& m_packet;
    const AlertTables& m_tables;
    SessionFile& m_file;
    std::optional<std::pair<StationId, std::string>> m_server;  // the last one asked for
};

}  // namespace

void WriteAlertToSessionFile(const Alert& alert, SessionFile& file, bool madeForAlert) {
    if (madeForAlert) file.AddValue(Type::ArchiveBlocked, uint32_t{1});
    RecordWriter writer(alert, file);
    writer.WriteSession();
    writer.WriteUrl();
    writer.WriteDetails();
    const ActionPtr& action = alert.Packet().action;
    if (action && action->Has(ActionKind::ArchiveLog)) writer.WriteArchive(madeForAlert);
}

}  // namespace ql

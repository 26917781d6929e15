#include "app/recovery/LoggedSession.h"

#include <map>

#include "app/workspace/WorkspaceData.h"
#include "platform/ByteReader.h"
#include "store/log/SessionFile.h"

namespace ql {
namespace {

using Type = LogRecordType;

/// The alert that the log's index points to.
class AlertFields {
public:
    explicit AlertFields(SessionFile& log) {
        const std::optional<uint64_t> start = log.GetIndexEntry(kAlertIndexSlot);
        if (!start || !log.SeekRecord(*start) || log.GetRecordType() != Type::AlertSessionType) return;
        do {
            m_fields.try_emplace(log.GetRecordType(), log.ReadRecord().value_or(ByteBuffer()));
        } while (log.NextRecord() && GroupOf(log.GetRecordType()) == LogRecordGroup::Alert);
    }

    bool Has(Type type) const { return m_fields.contains(type); }
    std::string_view Text(Type type) const { return Has(type) ? AsText(m_fields.at(type)) : ""; }
    template <class T>
    T Value(Type type) const {
        return ByteReader(AsBytes(Text(type))).Read<T>();
    }
    TextId Intern(Type type, CTextTable& table) const { return Has(type) ? table.GetId(Text(type)) : 0; }

private:
    std::map<Type, ByteBuffer> m_fields;
};

std::optional<SessionAddressBlock> ReadAddresses(SessionFile& log) {
    if (!log.FindRecord({Type::TcpAddresses, Type::UdpAddresses})) return std::nullopt;
    return log.ReadValue<SessionAddressBlock>();
}

/// A message's log has none of its own.
std::optional<SessionAddressBlock> FindAddresses(SessionLogFolder& logs, SessionFile& log) {
    const LogId parentId = log.GetHeader().parentId;
    if (parentId == kNoLog) return ReadAddresses(log);
    SessionFile parent(logs);
    return parent.OpenById(parentId) == LogOpenResult::Opened ? ReadAddresses(parent) : std::nullopt;
}

StationId InternStation(CStationTable& table, std::string_view name) {
    const std::optional<Ipv4Address> address = Ipv4Address::Parse(name);
    return table.AddStation(address ? StationSample{.ip = *address} : StationSample{.name = name});
}

StationId InternStation(CStationTable& table, Ipv4Address ip, MacAddress mac, const LoggedStationName& logged) {
    const StationId id = table.AddStation({.ip = ip, .mac = mac});
    if (logged.resolved) table.SetNameIfUnresolved(id, logged.Name());
    return id;
}

void InternStations(WorkspaceData& data, SessionFile& log, const AlertFields& alert, EventRecord& record) {
    if (const std::optional<SessionAddressBlock> ends = FindAddresses(data.logs, log)) {
        record.client = InternStation(data.clients, ends->clientIp, ends->clientMac, ends->client);
        record.server = InternStation(data.servers, ends->serverIp, ends->serverMac, ends->server);
    } else {
        record.client = InternStation(data.clients, alert.Text(Type::AlertClientName));
        record.server = InternStation(data.servers, alert.Text(Type::AlertServerName));
    }
    if (alert.Has(Type::AlertRealServer) && alert.Text(Type::AlertRealServer) != kUnknownStationName) {
        record.connectedServer =
            std::exchange(record.server, InternStation(data.servers, alert.Text(Type::AlertRealServer)));
    }
}

int32_t ServiceOrActivity(const AlertFields& alert, SessionType type, bool isRoot) {
    using enum SessionType;
    if (type == Other) return alert.Value<ServiceId>(Type::AlertServiceId);
    return isRoot && (type == Pop3 || type == Smtp || type == Imap || type == Nntp);
}

/// The views show the URL through its ids, which have just changed. A signed or enciphered log stays as it is.
void RenewUrlIds(WorkspaceData& data, SessionFile& log, const AlertFields& alert, const EventRecord& record) {
    if (log.GetHeader().flags & (LogFlag::kSigned | LogFlag::kEnciphered)) return;
    if (!log.FindRecord({Type::AlertUrlByHostName, Type::AlertUrlByStation})) return;
    const UrlRecord url{.scheme = alert.Intern(Type::AlertUrlScheme, data.miscTexts),
                        .host = log.GetRecordType() == Type::AlertUrlByHostName ? record.hostName : record.server,
                        .path = record.url,
                        .port = alert.Value<uint16_t>(Type::AlertUrlPort)};
    log.UpdateRecordData(0, BytesOf(url));
}

}  // namespace

std::optional<EventRecord> ReadLoggedSession(WorkspaceData& data, LogId id) {
    SessionFile log(data.logs);
    if (log.OpenById(id, LogAccess::Append) != LogOpenResult::Opened) return std::nullopt;
    const AlertFields alert(log);
    if (!alert.Has(Type::AlertEventId) || log.FindRecord({Type::ArchiveBlocked})) return std::nullopt;

    const auto type = alert.Value<SessionType>(Type::AlertSessionType);
    const bool isRoot = log.GetHeader().parentId == kNoLog;
    const bool isArticle = type == SessionType::Nntp && !isRoot;
    EventRecord record{
        .sessionType = type,
        .user = alert.Intern(Type::AlertUser, data.userNames),
        .recipient = alert.Intern(Type::AlertRecipient, data.userNames),
        .newsgroup = alert.Intern(Type::AlertNewsgroup, data.miscTexts),
        .title = alert.Intern(Type::AlertTitle, data.miscTexts),
        .startTime = alert.Value<int32_t>(Type::AlertStartTime),
        .eventId = alert.Value<EventId>(Type::AlertEventId),
        .lastTime = alert.Value<int32_t>(Type::AlertEndTime),
        .url = alert.Intern(Type::AlertUrlPath, data.miscTexts),
        .newsKind = isArticle ? NewsKind{alert.Value<int16_t>(Type::AlertDirection)} : NewsKind::Session,
        .serviceOrActivity = ServiceOrActivity(alert, type, isRoot),
        .logId = id,
        .clientUser = kNoText,
        .hostName = alert.Intern(Type::AlertHostName, data.miscTexts),
    };
    InternStations(data, log, alert, record);
    RenewUrlIds(data, log, alert, record);
    return record;
}

}  // namespace ql

#include "capture/support/ParserHarness.h"

#include "actions/Action.h"
#include "actions/kinds/ActionBlock.h"
#include "actions/kinds/ActionLog.h"
#include "store/log/SessionFile.h"

namespace ql::test {
namespace {

ActionPtr MakeAction(const std::optional<std::string>& blockMessage) {
    auto action = std::make_shared<Action>(1, Action::kOrdinary, "Test");
    action->Add<ActionLog>().logContent.Set(ActionLog::kKeepContent);
    if (blockMessage) action->Add<ActionBlock>().message.Set(*blockMessage);
    return action;
}

}  // namespace

std::string LoggedSession::Sent(Direction direction) const {
    std::string bytes;
    for (const Record& record : records) {
        if (IsContent(record.type) && IsFromClient(record.type) == (direction == Direction::Client))
            bytes += record.data;
    }
    return bytes;
}

std::vector<std::string> LoggedSession::Of(LogRecordType type) const {
    std::vector<std::string> found;
    for (const Record& record : records) {
        if (record.type == type) found.push_back(record.data);
    }
    return found;
}

bool RecordedBlocks::Block(const BlockOrder& order) {
    const std::lock_guard lock(mutex);
    if (works) sent.push_back({order.event, order.frames});
    return works;
}

void ParserHarness::Use(std::unique_ptr<CParser> made) {
    parser = std::move(made);
    service = std::make_shared<CService>();
    service->id = kServiceId;
    service->name = "Test service";
    service->parser.parserId = parser->GetId();
}

EventId ParserHarness::AddEvent(TestEvent event) {
    const EventId id = m_nextEvent++;
    const auto anybody = std::make_shared<CNetObject>(NetObjectRow{.type = NetObjectType::Any}, network);
    CRule rule{.service = service,
               .sessionTypeMask = event.sessionTypeMask,
               .condition = event.condition,
               .blockKind = event.blockWith ? BlockKind::BySession : BlockKind::None,
               .params = std::move(event.params)};
    EventParts parts{.client = event.client ? event.client : anybody,
                     .server = anybody,
                     .rule = std::make_shared<CRule>(std::move(rule)),
                     .action = MakeAction(event.blockWith)};
    events.Add(std::make_shared<CQZEvent>(EventRow{.id = id, .order = id}, std::move(parts)));
    parser->ReloadRules();
    return id;
}

void ParserHarness::Play(const Dialogue& dialogue, Cut cut) {
    TcpScript connection = Connect();
    Say(connection, dialogue, cut);
    Close(connection);
}

TcpScript ParserHarness::Connect() {
    TcpScript connection(client, server);
    ++client.port;
    Feed(connection.Handshake());
    return connection;
}

size_t ParserHarness::NextPieceSize(Cut cut) {
    constexpr size_t kWithinWindow = 32 << 10;
    if (cut == Cut::Whole) return kWithinWindow;
    if (cut == Cut::ByteByByte) return 1;
    return 1 + random() % (random() % 2 ? 8 : 400);
}

void ParserHarness::Say(TcpScript& connection, const Dialogue& dialogue, Cut cut) {
    for (const Turn& turn : dialogue) {
        for (std::string_view rest = turn.bytes; !rest.empty();) {
            const std::string_view piece = rest.substr(0, NextPieceSize(cut));
            rest.remove_prefix(piece.size());
            Feed(turn.direction == Direction::Client ? connection.Client(piece) : connection.Server(piece));
        }
    }
}

CPacket ParserHarness::Decode(ByteView frame) {
    const LinkHeader link = ReadLinkHeader(Media::Ethernet, frame).value();
    const IpHeader ip = ReadIpHeader(frame.subspan(link.size)).value();
    CPacket packet{.protocol = ip.protocol,
                   .fromClient = ip.dest == server.address,
                   .clientUser = clientUser,
                   .service = service.get(),
                   .linkHeader = frame.first(link.size),
                   .datagram = ip.Datagram()};
    PacketSide source{link.source, ip.source};
    PacketSide dest{link.dest, ip.dest};
    const auto takeFrom = [&](const auto& header) {
        source.port = header.sourcePort;
        dest.port = header.destPort;
        packet.payload = header.payload;
    };
    if (ip.protocol == IpProtocol::Tcp) {
        takeFrom(packet.tcp = ReadTcpHeader(ip.payload).value());
    } else {
        takeFrom(ReadUdpHeader(ip.payload).value());
    }
    packet.client = packet.fromClient ? source : dest;
    packet.server = packet.fromClient ? dest : source;
    packet.client.station = clients.AddStation({.ip = packet.client.ip, .mac = packet.client.mac});
    packet.server.station = servers.AddStation({.ip = packet.server.ip, .mac = packet.server.mac});
    return packet;
}

void ParserHarness::Feed(const Frames& frames) {
    for (const ByteBuffer& frame : frames) parser->Sessions().OnNewPacket(Decode(frame));
}

void ParserHarness::Wait(Duration time) {
    Clock::Advance(time);
    parser->Sessions().CloseExpiredSessions();
}

std::vector<ActionPacket> ParserHarness::Alerts() const {
    std::vector<ActionPacket> packets = actions.Packets();
    std::erase_if(packets, [](const ActionPacket& packet) { return !packet.runKinds; });
    return packets;
}

std::vector<ActionPacket> ParserHarness::Finished() const {
    std::vector<ActionPacket> packets = actions.Packets();
    std::erase_if(packets, [](const ActionPacket& packet) { return !packet.finished; });
    return packets;
}

std::vector<LoggedSession> ParserHarness::Logs() {
    std::vector<LoggedSession> found;
    for (const LogId id : logs.ListLogs()) {
        SessionFile file(logs);
        if (file.OpenById(id) != LogOpenResult::Opened) continue;
        LoggedSession& log = found.emplace_back(LoggedSession{id, file.GetHeader().parentId, {}});
        for (bool more = file.FirstRecord(); more; more = file.NextRecord()) {
            log.records.push_back({file.GetRecordType(), std::string(AsText(file.ReadRecord().value()))});
        }
    }
    return found;
}

bool ParserHarness::AnyLogHolds(std::string_view text) {
    return std::ranges::any_of(Logs(), [&](const LoggedSession& log) {
        return log.Sent(Direction::Client).find(text) != std::string::npos ||
               log.Sent(Direction::Server).find(text) != std::string::npos;
    });
}

}  // namespace ql::test

#include "actions/support/ActionRig.h"

namespace ql {

RuleStrings OneRule::GetRuleStrings(EventId id) const {
    return id == kEvent ? RuleStrings{.name = "Watch the web"} : RuleStrings{};
}

std::optional<RuleDirectory::Event> OneRule::DescribeEvent(EventId id) const {
    return id == kEvent ? std::optional(Event{"Watch the web", 61}) : std::nullopt;
}

std::optional<RuleDirectory::Service> OneRule::DescribeService(ServiceId id) const {
    return id == kService ? std::optional(Service{"HTTP", 6}) : std::nullopt;
}

Seconds ActionRig::StartTime() {
    std::tm time{.tm_sec = 6, .tm_min = 5, .tm_hour = 4, .tm_mday = 3, .tm_mon = 1, .tm_year = 101, .tm_isdst = -1};
    return std::mktime(&time);
}

std::shared_ptr<Action> ActionRig::NewAction() {
    auto action =
        std::make_shared<Action>(static_cast<ActionId>(actions.All().size() + 1), Action::kOrdinary, "Tell me");
    actions.Add(action);
    return action;
}

ActionPacket ActionRig::Match(ActionPtr action, std::string_view title) {
    ActionPacket packet{.clientMac = {{2, 0, 0, 0, 0, 7}},
                        .serverMac = {{2, 0, 0, 0, 0, 0xAB}},
                        .clientIp = {10, 0, 0, 7},
                        .serverIp = {203, 0, 113, 9},
                        .clientPort = 1234,
                        .serverPort = 80,
                        .sessionType = SessionType::Http,
                        .serviceId = OneRule::kService,
                        .serviceName = "HTTP",
                        .startTime = StartTime(),
                        .endTime = StartTime() + 9,
                        .clientBytes = 100,
                        .serverBytes = 3'000'000'000,
                        .titleId = texts.GetId(title),
                        .urlSchemeId = texts.GetId("http://"),
                        .urlPathId = texts.GetId("/a/b"),
                        .urlPort = 80,
                        .eventId = OneRule::kEvent,
                        .action = std::move(action),
                        .record = {.eventId = OneRule::kEvent, .logId = kNoLog},
                        .runKinds = true};
    clients.SetName(clients.AddStation({.ip = packet.clientIp, .mac = packet.clientMac}), "pc7");
    packet.urlHostId = servers.AddStation({.ip = packet.serverIp, .mac = packet.serverMac});
    servers.SetName(packet.urlHostId, "www.example.org");
    return packet;
}

ActionPacket ActionRig::SessionEnd(ActionPtr action) {
    SessionFile log(logs);
    log.Create();
    log.AddRecord(LogRecordType::ClientData, AsBytes("GET /secret HTTP/1.0\r\n\r\n"));
    ActionPacket packet = Match(std::move(action));
    packet.record.logId = log.GetId();
    packet.runKinds = false;
    packet.finished = true;
    return packet;
}

void ActionRig::Serve(std::vector<ActionPacket> packets) {
    for (ActionPacket& packet : packets) executer.AddAction(std::move(packet));
    encryptor.Start();
    executer.Start();
    executer.Stop();
    encryptor.Stop();
}

}  // namespace ql

// A session's side of the rule check: its conditions, and what a match sets off.
#include "capture/session/NSession.h"

#include "actions/Action.h"
#include "actions/ActionPacket.h"
#include "actions/kinds/ActionBlock.h"
#include "capture/session/SessionTable.h"
#include "core/Options.h"
#include "rules/Service.h"

namespace ql {
namespace {

void FillEndpoints(ActionPacket& alert, const SessionEndpoints& endpoints) {
    const auto& [protocol, client, server, user] = endpoints;
    alert.clientMac = client.mac;
    alert.serverMac = server.mac;
    alert.clientIp = client.ip;
    alert.serverIp = server.ip;
    alert.clientPort = client.port;
    alert.serverPort = server.port;
    alert.clientStationId = alert.record.client = client.station;
    alert.serverStationId = alert.record.server = server.station;
    alert.ntUserId = user;
    if (user != kNoText) alert.record.clientUser = user;
}

void FillSession(ActionPacket& alert, const CNSession& session) {
    alert.sessionType = alert.record.sessionType = SessionType::Other;
    alert.serviceId = alert.record.serviceOrActivity = session.GetService().id;
    alert.serviceName = session.GetService().name;
    alert.startTime = session.GetStartTime();
    alert.endTime = session.GetEndTime();
    alert.record.startTime = static_cast<int32_t>(alert.startTime);
    alert.record.lastTime = static_cast<int32_t>(alert.endTime);
    alert.clientBytes = Saturate32(session.Data().Bytes(Direction::Client));
    alert.serverBytes = Saturate32(session.Data().Bytes(Direction::Server));
    alert.truncated = session.IsTruncated();
    alert.record.logId = session.Data().Log().GetId();
}

void FillProtocolValues(ActionPacket& alert, const CRulePacket& packet) {
    alert.userId = alert.record.user = packet.user;
    alert.recipientId = alert.record.recipient = packet.recipient;
    alert.titleId = alert.record.title = packet.title;
    alert.newsgroupId = alert.record.newsgroup = packet.newsgroup;
    alert.record.hasAttachment = packet.hasAttachment;
}

/// The action's block, when it is the session's to carry out and not the driver's.
const ActionBlock* SessionBlockOf(const CQZEvent& event, const Action& action) {
    const ActionBlock* block = action.Get<ActionBlock>();
    return block && !*block->passThrough && event.GetRule()->blockKind == BlockKind::BySession ? block : nullptr;
}

}  // namespace

void SetSessionType(ActionPacket& alert, SessionType type, bool wholeDialogue) {
    alert.sessionType = alert.record.sessionType = type;
    alert.record.serviceOrActivity = wholeDialogue;
}

const ConditionMap& CNSession::GetConditionMap() const {
    static const ConditionMap map{nullptr, {{Condition::SessionEnd, kCall<&CNSession::MatchSessionEnd>}}};
    return map;
}

bool CNSession::MatchSessionEnd(CRulePacket& packet, const RuleParams& /*params*/) {
    return packet.IsClosing() && m_data.TotalBytes() > 0;
}

bool CNSession::SetGloballyViolated(EventId event) {
    if (IsGloballyViolated()) {
        TraceWrite(
            "Error: trying to mark session as globally violated which was already marked as a such,"
            "EventID:%d.\r\n",
            event);
        return false;
    }
    m_violatedBy = event;
    return true;
}

void CNSession::InheritViolation() {
    if (m_parent && !IsGloballyViolated()) m_violatedBy = m_parent->m_violatedBy;
}

void CNSession::Check(CheckKind kind) {
    if (m_decided) return;
    CRulePacket packet{.kind = kind, .range = {m_checkedEnd, m_data.All().end}};
    if (const CQZEvent* event = FindEvent(packet)) OnEventMatched(*event, packet);
}

const CQZEvent* CNSession::FindEvent(CRulePacket& packet) {
    const RuleList& rules = m_flow.Table().Rules();
    if (!m_ruleCheck) m_ruleCheck = std::make_unique<RuleCheck>();
    InheritViolation();
    if (IsGloballyViolated()) {
        m_decided = true;
        return m_ruleCheck->FindEvent(rules, m_violatedBy);
    }
    const RuleCheck::Subject subject{GetSessionType(), GetService().id, Endpoints(), Context().userNames,
                                     GetConditionMap()};
    const CQZEvent* event = m_ruleCheck->FindMatch(
        rules, subject, packet,
        [this](const ConditionMapEntry& entry, const CRule& rule, CRulePacket& tested) {
            return DispatchCondition(entry, rule, tested);
        },
        [this](const ConditionMapEntry& entry, RulesParams group, CRulePacket& tested) {
            return entry.groupHandler(*this, tested, group);
        });
    m_decided = m_matched = event != nullptr;
    return event;
}

bool CNSession::DispatchCondition(const ConditionMapEntry& entry, const CRule& rule, CRulePacket& packet) {
    if (!entry.IsTestedBy(packet.kind)) return false;
    if (!entry.handler(*this, packet, rule.params)) return false;
    if (entry.marksSession) SetGloballyViolated(packet.eventId);
    return true;
}

void CNSession::OnEventMatched(const CQZEvent& event, CRulePacket& packet) {
    const ActionPtr& action = event.GetAction();
    if (!action || action->Kinds().empty()) return;
    if (const ActionBlock* block = SessionBlockOf(event, *action)) {
        BlockSession(event.Id(), block->GetBlockingMessage(Context().options.defaultBlockMessage.Get()));
    }
    PrepareAlert(packet, event.Id());
    m_alert->action = action;
    // The virus check reports a scanned session itself, at its end.
    if (!NeedsVirusCheck()) PostAlert();
}

bool CNSession::LogSession() {
    if (m_decided || !m_open) return false;
    m_decided = true;
    CRulePacket packet{.range = m_data.All()};
    PrepareAlert(packet, BuiltInEvent::kUserIntervention);
    PostAlert();
    return true;
}

void CNSession::PrepareAlert(CRulePacket& packet, EventId event) {
    WriteToSessionFile();
    FillRulePacket(packet);

    m_alert = std::make_unique<ActionPacket>();
    ActionPacket& alert = *m_alert;
    FillEndpoints(alert, Endpoints());
    FillSession(alert, *this);
    FillProtocolValues(alert, packet);
    alert.eventId = event;
    if (event != kNoEvent) alert.record.eventId = event;
    FillActionPacket(alert);
}

void CNSession::PostAlert() {
    m_alert->runKinds = true;
    Context().actions.AddAction(*m_alert);
}

}  // namespace ql

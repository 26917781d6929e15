#include "protocols/nntp/NNTPMessageSessions.h"

#include "actions/ActionPacket.h"
#include "core/text/CodePageText.h"
#include "store/tables/TextTable.h"

namespace ql {
namespace {

void SetNewsKind(ActionPacket& alert, NewsKind kind) {
    alert.contentKind = ContentKind::NewsArticle;
    alert.record.newsKind = kind;
    alert.direction = kind == NewsKind::Posting ? AlertDirection::Outbound : AlertDirection::Inbound;
}

}  // namespace

const ConditionMap& CNNTPPostSession::GetConditionMap() const {
    static const ConditionMap map{&MessageSession::GetConditionMap(),
                                  {{Condition::Recipient, kCall<&CNNTPPostSession::MatchNewsgroups>}}};
    return map;
}

bool CNNTPPostSession::MatchNewsgroups(CRulePacket& /*packet*/, const RuleParams& params) {
    return MatchHeaderField("Newsgroups:", params) || MatchHeaderField("To:", params);
}

void CNNTPPostSession::ExtractHeaders(CRulePacket& packet) {
    packet.user = NameId(Field("From:"), kUnknownSender);
}

void CNNTPPostSession::FillActionPacket(ActionPacket& alert) {
    FillMessageAlert(alert, SessionType::Nntp);
    SetNewsKind(alert, NewsKind::Posting);
}

CNNTPArticleSession::CNNTPArticleSession(CNSession& parent, std::string_view group)
    : MessageSession(parent, Direction::Server), m_group(DecodeText(group, TextMode::Automatic)) {}

const ConditionMap& CNNTPArticleSession::GetConditionMap() const {
    static const ConditionMap map{&MessageSession::GetConditionMap(),
                                  {{Condition::Recipient, kCall<&CNNTPArticleSession::MatchNewsgroup>}}};
    return map;
}

bool CNNTPArticleSession::MatchNewsgroup(CRulePacket& /*packet*/, const RuleParams& params) {
    return HoldsKeyword(m_group, params);
}

void CNNTPArticleSession::ExtractHeaders(CRulePacket& packet) {
    packet.newsgroup = Context().miscTexts.GetId(m_group.empty() ? "<Unknown Newsgroup>" : m_group);
}

void CNNTPArticleSession::FillActionPacket(ActionPacket& alert) {
    FillMessageAlert(alert, SessionType::Nntp);
    SetNewsKind(alert, NewsKind::IncomingArticle);
}

}  // namespace ql

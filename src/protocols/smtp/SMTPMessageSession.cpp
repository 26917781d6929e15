#include "protocols/smtp/SMTPMessageSession.h"

#include <algorithm>

#include "actions/ActionPacket.h"
#include "capture/session/content/ContentConditions.h"
#include "mail/EncodedWords.h"
#include "mail/MailHeader.h"
#include "protocols/line/LineConditions.h"

namespace ql {

CSMTPMessageSession::CSMTPMessageSession(CNSession& parent, std::string envelopeSender, uint64_t sizeLimit)
    : MessageSession(parent, Direction::Client, sizeLimit), m_envelopeSender(std::move(envelopeSender)) {}

const ConditionMap& CSMTPMessageSession::GetConditionMap() const {
    static const ConditionMap map{&MessageSession::GetConditionMap(),
                                  {
                                      {Condition::Encrypted, kCall<&CSMTPMessageSession::MatchEncrypted>},
                                      {Condition::ForgedSender, kCall<&CSMTPMessageSession::MatchForgedSender>},
                                      {Condition::ServerText, kCall<&CSMTPMessageSession::MatchEnvelopePhrase>},
                                      {Condition::MessageSize, kCall<&CSMTPMessageSession::MatchSize>},
                                      {Condition::RequestReply, kSearch<MatchCommandAndReply>},
                                      {Condition::LongRequest, kSearch<MatchLongRequest>},
                                  }};
    return map;
}

void CSMTPMessageSession::ExtractHeaders(CRulePacket& packet) {
    packet.user = NameId(DecodeEncodedWords(m_envelopeSender), kUnknownSender);
    packet.recipient = NameId(Field("To:"), kUnknownRecipient);
}

void CSMTPMessageSession::FillActionPacket(ActionPacket& alert) {
    FillMessageAlert(alert, SessionType::Smtp);
    alert.contentKind = ContentKind::MailMessage;
    alert.senderId = alert.userId;
}

bool CSMTPMessageSession::MatchForgedSender(CRulePacket& /*packet*/, const RuleParams& /*params*/) {
    if (m_envelopeSender.empty()) return false;
    const std::string_view sender = Words(Trim(m_envelopeSender, "<> ")).first;
    if (sender.empty()) return true;
    const std::vector<MailAddress> authors = ReadEnvelope(Header()).from;
    // A field that is merely malformed is given the benefit of the doubt.
    if (authors.empty()) return !FindKeyword(Field("From:"), sender, kWholeWordAnyCase);
    return std::ranges::none_of(
        authors, [sender](const MailAddress& author) { return EqualsNoCase(FormatMailAddress(author), sender); });
}

bool CSMTPMessageSession::MatchEnvelopePhrase(CRulePacket& packet, const RuleParams& params) {
    const bool found = Data().AnyFragment(packet.range, [&](const CFragment& fragment) {
        if (!fragment.IsFromClient() || fragment.kind == FragmentKind::Message) return false;
        if (Words(fragment.text).Is("DATA")) return false;
        return std::ranges::any_of(params,
                                   [&](const CRuleParam& param) { return FindPhrase(fragment.text, param.text); });
    });
    if (found) GetParent()->SetGloballyViolated(packet.eventId);
    return found;
}

bool CSMTPMessageSession::MatchSize(CRulePacket& /*packet*/, const RuleParams& params) {
    return !params.empty() && WireSize() > params.front().number1;
}

}  // namespace ql

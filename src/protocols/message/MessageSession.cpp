#include "protocols/message/MessageSession.h"

#include <algorithm>
#include <utility>

#include "actions/ActionPacket.h"
#include "capture/session/content/ContentConditions.h"
#include "core/Ascii.h"
#include "core/Options.h"
#include "core/text/CodePageText.h"
#include "mail/EncodedWords.h"
#include "mail/HeaderSearch.h"
#include "mail/Lines.h"
#include "store/tables/TextTable.h"
#include "store/tree/TreeNode.h"

namespace ql {
namespace {

constexpr size_t kMaxName = 255;
constexpr size_t kMaxSubject = 1000;
constexpr std::string_view kNoSubject = "<No Subject>";

std::string ShownText(std::string_view text, size_t maxLength, std::string_view unknown) {
    text = Trim(text).substr(0, maxLength);
    return text.empty() ? std::string(unknown) : BlankControls(DecodeText(text, TextMode::Automatic));
}

}  // namespace

bool HoldsKeyword(std::string_view text, const RuleParams& params) {
    return std::ranges::any_of(params, [text](const CRuleParam& param) { return param.keyword.Matches(text); });
}

MessageSession::MessageSession(CNSession& parent, Direction sender, uint64_t sizeLimit)
    : CNSession(&parent), m_sender(sender), m_sizeLimit(sizeLimit) {}

void MessageSession::AddText(std::string_view bytes) {
    m_wireSize += bytes.size();
    bytes = bytes.substr(0, m_sizeLimit - m_textSize);
    m_textSize += bytes.size();
    Store(m_sender, bytes, FragmentKind::Message);
    if (m_textSize == m_sizeLimit) SetTruncated();
}

void MessageSession::EndText() {
    if (IsTruncated()) Store(m_sender, "\r\n.\r\n", FragmentKind::Message);
    CompleteFragment();
}

bool MessageSession::NeedsVirusCheck() const {
    return Context().options.checkMailHtml1 != 0;
}

void MessageSession::FillRulePacket(CRulePacket& packet) {
    packet.title = Context().miscTexts.GetId(ShownText(Field("Subject:"), kMaxSubject, kNoSubject));
    packet.hasAttachment = AnyText([](const CFragment& fragment) { return HasAttachment(fragment.text); });
    ExtractHeaders(packet);
}

void MessageSession::FillMessageAlert(ActionPacket& alert, SessionType type) {
    SetSessionType(alert, type);
    alert.recordCode |= TreeFlag::kNeverMerge;
}

TextId MessageSession::NameId(std::string_view name, std::string_view unknown) const {
    return Context().userNames.GetId(ShownText(name, kMaxName, unknown));
}

bool MessageSession::AnyText(const FragmentTest& test) const {
    return Data().AnyFragment(Data().All(), [&](const CFragment& fragment) {
        return fragment.kind == FragmentKind::Message && test(fragment);
    });
}

const std::string& MessageSession::Header() {
    if (m_header) return *m_header;
    m_header.emplace();
    AnyText([this](const CFragment& first) {
        const std::optional<HeaderAndBody> split = SplitAtEmptyLine(first.text);
        m_header = split ? split->header : first.text;
        return true;
    });
    return *m_header;
}

const std::string& MessageSession::DecodedHeader() {
    if (!m_decodedHeader) m_decodedHeader = DecodeEncodedWords(Header());
    return *m_decodedHeader;
}

std::string MessageSession::Field(std::string_view name) {
    return FindHeaderField(DecodedHeader(), name, kHeaderField).value_or("");
}

bool MessageSession::MatchHeaderField(std::string_view name, const RuleParams& params) {
    const auto test = [&params](std::string_view value) { return HoldsKeyword(value, params); };
    return FindFieldKeyword(DecodedHeader(), name, test, kHeaderField);
}

const ConditionMap& MessageSession::GetConditionMap() const {
    static const ConditionMap map{&CNSession::GetConditionMap(),
                                  {
                                      {Condition::From, kCall<&MessageSession::MatchFrom>},
                                      {Condition::Recipient, kCall<&MessageSession::MatchRecipients>},
                                      {Condition::Subject, kCall<&MessageSession::MatchSubject>},
                                      {Condition::Body, kCall<&MessageSession::MatchBody>},
                                      {Condition::AnyString, kSearch<MatchAnyString>},
                                  }};
    return map;
}

bool MessageSession::MatchFrom(CRulePacket& /*packet*/, const RuleParams& params) {
    return MatchHeaderField("From:", params);
}

bool MessageSession::MatchRecipients(CRulePacket& /*packet*/, const RuleParams& params) {
    return MatchHeaderField("To:", params) || MatchHeaderField("Cc:", params);
}

bool MessageSession::MatchSubject(CRulePacket& /*packet*/, const RuleParams& params) {
    return MatchHeaderField("Subject:", params);
}

bool MessageSession::MatchBody(CRulePacket& /*packet*/, const RuleParams& params) {
    bool isFirst = true;
    return AnyText([&](const CFragment& fragment) {
        if (std::exchange(isFirst, false)) {
            const std::optional<HeaderAndBody> split = SplitAtEmptyLine(fragment.text);
            return split && HoldsKeyword(split->body, params);
        }
        return std::ranges::any_of(params, [&](const CRuleParam& param) { return FindText(fragment, param.keyword); });
    });
}

bool MessageSession::MatchEncrypted(CRulePacket& /*packet*/, const RuleParams& /*params*/) {
    return AnyText([](const CFragment& fragment) {
        // The field may be that of any part.
        return FindFieldText(fragment.text, "Content-Type:", "x-pkcs7-mime\napplication/pkcs7-mime", {.fold = true}) ||
               FindFieldText(fragment.text, "BEGIN PGP", "END PGP", {});
    });
}

}  // namespace ql

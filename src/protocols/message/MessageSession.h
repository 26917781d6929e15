// The base of the child sessions that each hold one mail message or news article.
#pragma once

#include <limits>
#include <optional>
#include <string>

#include "capture/session/NSession.h"

namespace ql {

inline constexpr std::string_view kUnknownSender = "<Unknown Sender>";
inline constexpr std::string_view kUnknownRecipient = "<Unknown Recipient>";

/// Whether the text holds the keyword of one of the parameters.
bool HoldsKeyword(std::string_view text, const RuleParams& params);

class MessageSession : public CNSession {
public:
    static constexpr uint64_t kNoSizeLimit = std::numeric_limits<uint64_t>::max();

    Direction Sender() const { return m_sender; }

    /// What goes beyond the size limit is only counted.
    void AddText(std::string_view bytes);
    /// A dot that was on the wire and is no part of the text.
    void CountStuffing() { ++m_wireSize; }
    /// A text that was cut gets the dot line that it lost.
    void EndText();

protected:
    MessageSession(CNSession& parent, Direction sender, uint64_t sizeLimit = kNoSizeLimit);

    uint32_t GetSessionType() const override { return SessionTypeMask::kMessage; }
    const ConditionMap& GetConditionMap() const override;
    bool NeedsVirusCheck() const override;
    void FillRulePacket(CRulePacket& packet) override;
    /// Sets the sender, the recipient and the newsgroup, as far as the protocol has them.
    virtual void ExtractHeaders(CRulePacket& packet) = 0;
    static void FillMessageAlert(ActionPacket& alert, SessionType type);

    uint64_t WireSize() const { return m_wireSize; }
    /// As it was sent; it may begin with the server's status line.
    const std::string& Header();
    /// The decoded value, or nothing.
    std::string Field(std::string_view name);
    bool MatchHeaderField(std::string_view name, const RuleParams& params);
    /// The id of a name, or of the stand-in for an empty one.
    TextId NameId(std::string_view name, std::string_view unknown) const;

    bool MatchEncrypted(CRulePacket& packet, const RuleParams& params);

private:
    const std::string& DecodedHeader();
    /// A text is one fragment unless it is very long.
    bool AnyText(const FragmentTest& test) const;

    bool MatchFrom(CRulePacket& packet, const RuleParams& params);
    bool MatchRecipients(CRulePacket& packet, const RuleParams& params);
    bool MatchSubject(CRulePacket& packet, const RuleParams& params);
    bool MatchBody(CRulePacket& packet, const RuleParams& params);

    const Direction m_sender;
    const uint64_t m_sizeLimit;
    uint64_t m_textSize = 0;
    uint64_t m_wireSize = 0;
    std::optional<std::string> m_header;
    std::optional<std::string> m_decodedHeader;
};

}  // namespace ql

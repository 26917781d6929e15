#include "core/ProtocolNames.h"

#include <algorithm>

namespace ql {
namespace {

struct Protocol {
    SessionType type;
    std::string_view name;
    ContentViewKind view;
};

constexpr Protocol kOther{SessionType::Other, "Other", ContentViewKind::PlainText};

constexpr std::array<Protocol, 10> kProtocols{{
    {SessionType::Ftp, "FTP", ContentViewKind::PlainText},
    {SessionType::Telnet, "Telnet", ContentViewKind::PlainText},
    {SessionType::Pop3, "POP (Incoming Email)", ContentViewKind::MailMessage},
    {SessionType::Imap, "IMAP (Incoming messages)", ContentViewKind::MailMessage},
    {SessionType::Smtp, "SMTP (Outgoing Email)", ContentViewKind::MailMessage},
    {SessionType::Http, "HTTP (World Wide Web)", ContentViewKind::WebPage},
    {SessionType::Nntp, "NNTP (News)", ContentViewKind::NewsArticle},
    {SessionType::NntpPosting, "NNTP (Posting message)", ContentViewKind::NewsArticle},
    {SessionType::NntpIncoming, "NNTP (Incoming News)", ContentViewKind::NewsArticle},
    {SessionType::UserDefined, "User Defined", ContentViewKind::PlainText},
}};

const Protocol& ProtocolOf(SessionType type) {
    const auto found = std::ranges::find(kProtocols, type, &Protocol::type);
    return found == kProtocols.end() ? kOther : *found;
}

}  // namespace

std::string_view GetProtocolName(SessionType type) {
    return ProtocolOf(type).name;
}

std::string GetProtocolName(SessionType type, const std::optional<std::string>& serviceName) {
    if (type != SessionType::Other) return std::string(kOther.name);
    return serviceName.value_or("????InvalidService");
}

int GetProtocolDisplayIndex(SessionType type) {
    const auto found = std::ranges::find(kProtocolDisplayOrder, type);
    return found == kProtocolDisplayOrder.end() ? -1 : static_cast<int>(found - kProtocolDisplayOrder.begin());
}

ContentViewKind ContentViewKinds::KindOf(SessionType type) const {
    const ContentViewKind kind = ProtocolOf(type).view;
    return m_disabled[static_cast<size_t>(kind)] ? ContentViewKind::PlainText : kind;
}

}  // namespace ql
